#include "controls/listbox.h"

#include <QStyledItemDelegate>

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
};

constexpr QRgb DisabledText = 0x6D6D6D;

} // namespace

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new LineDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);

    // A disabled list still shows its lines greyed, but dark enough to read.
    QPalette greyed = palette();
    greyed.setColor(QPalette::Disabled, QPalette::Text, DisabledText);
    setPalette(greyed);
}
