// One numeric field's characters: E and F editing of binary32 (report fields) and binary64 (the
// free-form real item) values from their decimal digits.
#pragma once

#include <cstddef>
#include <string>

namespace textio {

// Ew.dEe with scale factor k (k >= 0): exactly w characters, or w asterisks when it does not fit.
std::string editE(float x, int w, int d, int e, int k);
std::string editE(double x, int w, int d, int e, int k);

// Fw.d with scale factor k: exactly w characters, or w asterisks when it does not fit.
std::string editF(float x, int w, int d, int k);
std::string editF(double x, int w, int d, int k);

// The same fields of a binary32 value appended to a record after `blanks` blanks: the record grows
// by the blanks and exactly w characters.
void appendE(std::string& record, std::size_t blanks, float x, int w, int d, int e, int k);
void appendF(std::string& record, std::size_t blanks, float x, int w, int d, int k);

}  // namespace textio
