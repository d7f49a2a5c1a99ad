// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/listbox.h"

#include "controls/announcements.h"
#include "controls/colours.h"

#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The style's item rows carry room for a focus frame and padding; a list box
// row is only its line of text.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.height()};
    }

protected:
    // A disabled list still shows its lines greyed, in the palette's own
    // greyed text where that reads on the list's ground, and only as much
    // darker or lighter as it must be where it does not. Worked out as the
    // lines are drawn, so that it follows the palette whenever that changes.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor ground = option->palette.color(QPalette::Disabled, QPalette::Base);
        const QColor grey = option->palette.color(QPalette::Disabled, QPalette::Text);
        if (ground != m_ground || grey != m_grey) {
            m_ground = ground;
            m_grey = grey;
            m_shown = colours::legibleGreyOn(ground, grey);
        }
        option->palette.setColor(QPalette::Disabled, QPalette::Text, m_shown);
    }

private:
    // The last colours worked out, since every line of a paint asks again.
    mutable QColor m_ground;
    mutable QColor m_grey;
    mutable QColor m_shown;
};

} // namespace

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new LineDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);

    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), changed, this, &ListBox::announceLines);
    connect(model(), &QAbstractItemModel::modelReset, this, &ListBox::announceLines);
    connect(model(), &QAbstractItemModel::dataChanged, this, &ListBox::announceLines);
}

// The model goes after the list, and tells of its end to no one.
ListBox::~ListBox()
{
    disconnect(model(), nullptr, this, nullptr);
}

// The lines that say something; rules and separators are left out, which a
// screen reader would spell out character by character.
void ListBox::announceLines()
{
    if (!isVisible())
        return;
    QStringList spoken;
    for (int row = 0; row < count(); ++row) {
        const QString line = item(row)->text().simplified();
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            spoken.append(line);
    }
    const QString content = spoken.isEmpty() ? QStringLiteral("no lines") : spoken.join(QStringLiteral(". "));
    accessibility::announce(this, QStringLiteral("%1: %2.").arg(accessibleName(), content));
}
