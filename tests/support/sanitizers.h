// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// Whether this build runs under AddressSanitizer, which reserves terabytes of
// address space for itself at start (so no limit on the address space can be
// set below that), holds freed memory back (so resident memory says nothing)
// and ends a process whose end it cannot stop to look for leaks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitized = true;
#else
inline constexpr bool AddressSanitized = false;
#endif
#else
inline constexpr bool AddressSanitized = false;
#endif
