// The whole-array tone and square loops built for AVX2 (eight samples per
// step). Call only where hasVectorUnit(VectorUnit::Avx2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonivex::synth {

void toneSamplesAvx2(const double* phases, std::int16_t* samples, std::size_t n);
void squareSamplesAvx2(const double* phases, std::int16_t* samples, std::size_t n);

} // namespace sonivex::synth
