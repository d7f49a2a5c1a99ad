#pragma once

#include <QComboBox>

// A one-line drop-down of the machine's mounted volumes, in the order the
// system lists them, the first one chosen. Choosing one changes nothing else.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent = nullptr);
};
