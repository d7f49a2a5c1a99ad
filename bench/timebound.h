// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The files that the time bound of a decode is measured on, written once at
// start into a temporary folder, and their benchmarks.
[[nodiscard]] bool writeTimeBoundFiles();
void registerTimeBoundBenchmarks();
