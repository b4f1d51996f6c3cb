// The figures of a measurement as flat key-value entries, ready for JSON:
// each key once, one row of values per channel (left first; one row for a
// figure of the whole recording), a row holding one value or a list (the
// harmonics, the bands), the same shape again for the spreads, and the
// convention in words. A value that is not finite (a level of silence, one
// below what the arithmetic resolves, a figure that could not be read) has
// no number: JSON writes it as null.
// Keys, where they apply: drift_ppm, latency_frames, level_dbfs, gain_db,
// balance_db, harmonics_db, thd_percent, thd_db, thdn_db, sinad_db,
// noise_a_dbfs, phase_deg, phase_us, polarity, smpte_d2_percent,
// smpte_d3_percent, smpte_percent, smpte_db, smpte_rms_percent,
// written_smpte_percent, dfd_d2_percent, dfd_d3_percent,
// written_dfd_d2_percent, written_dfd_d3_percent, response_bands_hz, response_db,
// response_phase_deg, coherence, harmonic_response_db, rise_time_us,
// overshoot_percent, tilt_percent (positive half, then negative),
// written_rise_time_us, written_overshoot_percent, residual_db,
// stimulus_floor_db, arithmetic_floor_db; and of a pair of runs crosstalk_db (right into left,
// left into right) and crosstalk_floor_db.
//
// Pure functions; any thread.
#pragma once

#include "measure/crosstalk.h"
#include "measure/measurement.h"

#include <string>
#include <string_view>
#include <vector>

namespace sonivex::measure {

struct FlatEntry {
    std::string key;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<double>> spreads;
    std::string_view convention;
};

// Nothing for a recording not measured.
std::vector<FlatEntry> flatView(const Measurement& m);
std::vector<FlatEntry> flatView(const Crosstalk& c);

} // namespace sonivex::measure
