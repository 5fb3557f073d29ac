#pragma once

#include <QString>

// part of whole as a percentage with two decimals: "12.50%"; "00.00%" when
// whole is 0.
QString percentText(double part, double whole);
