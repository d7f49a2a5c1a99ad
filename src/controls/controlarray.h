// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include <map>
#include <stdexcept>

// Controls that share one name and are told apart by an index, such as the
// legend's text boxes. Indexes need not be contiguous. Looking up an index
// that holds no control is a fault of the program, not a null control.
template <class Control>
class ControlArray
{
public:
    void add(int index, Control *control)
    {
        if (!control || !m_controls.emplace(index, control).second)
            throw std::logic_error("a control array's element is missing or given twice");
    }

    [[nodiscard]] Control *operator[](int index) const { return m_controls.at(index); }
    [[nodiscard]] auto begin() const { return m_controls.begin(); }
    [[nodiscard]] auto end() const { return m_controls.end(); }
    [[nodiscard]] std::size_t size() const { return m_controls.size(); }

private:
    std::map<int, Control *> m_controls;
};
