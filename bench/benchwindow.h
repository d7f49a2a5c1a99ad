// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

class Form1;

// A main window made once for the benchmarks that fill its controls.
[[nodiscard]] Form1 &benchWindow();

void registerViewBenchmarks();
void registerReportBenchmarks();
void registerWindowBenchmarks();
