// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/twips.h"

#include <QWidget>

namespace placement {
class Centring;
}

// A top-level window of the application. Its controls exist while the window is
// loaded: the constructor builds them at their initial settings, closing the
// window with its close box discards them, and the next showForm() builds them
// afresh. The object itself lives on in its window reference.
class Form : public QWidget
{
    Q_OBJECT

public:
    enum class Placement { System, CentreScreen };
    // Whether a window goes on screen as it is built, or waits for showForm().
    enum class Opening { Hidden, Maximized };

    Form(const QString &caption, TwipsSize clientSize, Placement placement);

    // Shows the window modeless, in front and active; a window that was closed
    // is built again first. A window that is only hidden comes back where it was.
    void showForm();

    [[nodiscard]] bool isLoaded() const { return m_loaded; }

signals:
    // The user closed the window with its close box or system menu.
    void closed();

protected:
    // Derived constructors call this once; it builds the controls. A window
    // opened maximized is put on screen before its controls are built, so that
    // the window manager frames and maximizes it meanwhile: the first frame is
    // painted only once the event loop runs, with every control in place.
    void load(Opening opening = Opening::Hidden);
    virtual void createControls() = 0;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const TwipsSize m_clientSize;
    // Where a centred window is placed each time it is built; none for a
    // window the system places.
    placement::Centring *const m_centring;
    bool m_loaded = false;
    // The size of the window's client area when it is neither maximized nor
    // minimized: its own, or the one the user gave it.
    QSize m_normalSize;
    // A window that opens maximized, until it has been active once.
    bool m_openingMaximized = false;
    // Between leaving the maximized state and getting its normal size back.
    bool m_restoring = false;
};
