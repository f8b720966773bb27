// The host parameters: the generated rows and lookups by identifier, editor index and host position.
#pragma once

#include <string_view>

#include "host/parameter_table_rows.h"

constexpr int host_parameter_count = 366;         // registered parameters besides "Master Bypass"
constexpr int parameter_packet_field_base = 30;   // packet field of position p: base + p (outside the context)
constexpr char const* program_selector_id = "automated_prog_num_sel";

constexpr int parameter_row_count = static_cast<int>(sizeof parameter_table / sizeof parameter_table[0]);

// The row of an identifier (exact, case-sensitive), or null.
parameter_row const* find_parameter(std::string_view id);
// The row of an editor index 0..365, or null.
parameter_row const* parameter_at_index(int index);
// The row registered at a host position 0..365, or null.
parameter_row const* parameter_at_position(int position);
