// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/layout.h"

#include "controls/colours.h"

#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QStyle>

QFont FontSpec::toFont() const
{
    QFont font(QString::fromLatin1(face));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

namespace layout {

namespace {

// Watches a control's palette and puts its text colours right where they do
// not read. A style sheet sets the palette when the control is polished, so
// the colours are only known after that, and again after every change.
class LegibleText : public QObject
{
public:
    LegibleText(QWidget *control, std::initializer_list<TextOnGround> texts)
        : QObject(control)
        , m_control(control)
        , m_texts(texts)
        , m_tag(nextTag())
    {
        // What the control's own sheet names it by, should it need one: its
        // object name may be empty or shared with a control inside it.
        control->setProperty(TagProperty, m_tag);
        correct();
        control->installEventFilter(this);
    }

    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        // The correction's own change comes back here and finds nothing to do.
        if (event->type() == QEvent::PaletteChange)
            correct();
        return false;
    }

private:
    [[nodiscard]] static bool underStyleSheet(const QWidget *control)
    {
        return control->style()->inherits("QStyleSheetStyle");
    }

    void correct()
    {
        QPalette palette = m_control->palette();
        std::optional<QColor> corrected;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const TextOnGround &pair : m_texts) {
                const QColor text = palette.color(group, pair.text);
                const QColor legible = colours::legibleOn(palette.color(group, pair.ground), text);
                if (legible != text) {
                    palette.setColor(group, pair.text, legible);
                    corrected = corrected.value_or(legible);
                }
            }
        }
        if (!corrected)
            return;
        if (!underStyleSheet(m_control)) {
            m_control->setPalette(palette);
            return;
        }
        // A style sheet's colour is taken anew from its rules whenever the
        // toolkit's own controls draw, whatever the palette says, so the
        // colour goes into a sheet of the control's own, which outranks the
        // application's. Not at once: the sheet's own change is under way.
        m_sheetColour = *corrected;
        if (!m_sheetPending) {
            m_sheetPending = true;
            QMetaObject::invokeMethod(this, &LegibleText::applySheet, Qt::QueuedConnection);
        }
    }

    void applySheet()
    {
        m_sheetPending = false;
        // For the control alone: a sheet without a selector would colour the
        // text of every control inside it too.
        const QString sheet =
            QStringLiteral("*[%1=\"%2\"] { color: %3; }").arg(QLatin1String(TagProperty), m_tag, m_sheetColour.name());
        // The same sheet again would not read any better.
        if (sheet != m_control->styleSheet())
            m_control->setStyleSheet(sheet);
    }

    static constexpr char TagProperty[] = "legibleTextTag";

    [[nodiscard]] static QString nextTag()
    {
        static int made = 0;
        return QString::number(++made);
    }

    QWidget *const m_control;
    const QList<TextOnGround> m_texts;
    const QString m_tag;
    QColor m_sheetColour;
    bool m_sheetPending = false;
};

} // namespace

void keepLegible(QWidget *control, std::initializer_list<TextOnGround> texts)
{
    new LegibleText(control, texts);
}

void apply(QWidget *control, const ControlSpec &row)
{
    control->setObjectName(row.name);
    control->setGeometry(twips::toPixels(row.rect));
    if (row.font)
        control->setFont(row.font->toFont());
    if (row.background) {
        const QColor ground(*row.background);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, ground);
        palette.setColor(QPalette::Button, ground);
        control->setPalette(palette);
        control->setAutoFillBackground(true);
        // The layout fixes the ground, which neither the palette's text colour
        // nor a style sheet's was chosen for: under a dark palette it is
        // light, as the ground may be.
        keepLegible(control, {{QPalette::Window, QPalette::WindowText}, {QPalette::Button, QPalette::ButtonText}});
    }
    control->lower();
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *control : order) {
        // The first control has no predecessor, so three controls make two links.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace layout
