#pragma once

// Contrast ratios between tones (L*), as defined for text legibility: (Y1 + 5) / (Y2 + 5).

namespace ostrune::contrast {

// 1 to 21; tones are clamped to 0-100 first.
double ratioOfTones(double toneA, double toneB);
double ratioOfYs(double y1, double y2);

// A tone at least `ratio` lighter (darker) than `tone`, or -1 when none exists within 0-100.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// The same, falling back to 100 (0) when the ratio cannot be met.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

}  // namespace ostrune::contrast
