// What the recognition driver and the neural engine library agree on beyond
// the common engine entry points.
#pragma once

// File name of the neural engine library, beside the recognizer program.
#define KOVA_NEURAL_LIBRARY "kovaneural.dll"

// RecogOneRegion's answer when the engine has handed on nothing and the
// region is better read by the other engines (a page of Latin text, or a
// reading that failed).
inline constexpr int kNeuralDeclined = 100;
// RecogOneRegion's (and RecogTextLines') answer when the engine's runtime or
// models could not be loaded: it has handed on nothing, the other engines
// read the region, and the recognizer tells its starter (the neural road is
// missing from this install).
inline constexpr int kNeuralUnavailable = 101;

// The engine's entry point for table cells: reads the job's rectangle as
// lines of text found from its ink, without the text detector (a RegionJob
// like RecogOneRegion's). Answers kNeuralDeclined, having handed on nothing,
// when the other engines should read the cell (text read with little
// confidence, or mostly Latin text).
#define KOVA_NEURAL_TEXT_LINES "RecogTextLines"

// The languages the neural engine reads: Simplified Chinese with English (0)
// and Simplified Chinese alone (5). Its models know few Traditional
// characters, so Traditional Chinese stays with Tesseract's chi_tra.
inline bool NeuralReadsLanguage(int language) { return language == 0 || language == 5; }
