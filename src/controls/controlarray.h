#pragma once

#include <map>

// Controls that share one name and are told apart by an index, such as the
// legend's text boxes. Indexes need not be contiguous.
template <class Control>
using ControlArray = std::map<int, Control *>;
