#pragma once

#include <QPushButton>

// A push button in graphical style: its face is flat in the background colour of
// its palette's Button role, inside the system's raised 3D edge, so that the
// colour reads as the button's meaning rather than as a tint of a gradient.
class GraphicalButton : public QPushButton
{
    Q_OBJECT

public:
    explicit GraphicalButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
