// Which pending flags a change of a parameter (or a pseudo-identifier that forces a category) raises.
#pragma once

#include <string_view>

#include "host/pending_flags.h"

bool test_require_partial_recompute_IR1(char const* id);
bool test_require_partial_recompute_IR2(char const* id);
bool test_require_full_recompute_IR1(char const* id);
bool test_require_full_recompute_IR2(char const* id);
bool test_require_buffer_silence(char const* id);
bool test_require_chorus_master(char const* id);
bool test_require_chorus_IR1(char const* id);
bool test_require_chorus_IR2(char const* id);
bool test_require_pitch_delay_IR1(char const* id);
bool test_require_pitch_delay_IR2(char const* id);
bool test_require_delay_master(char const* id);
bool test_require_delay_IR1(char const* id);
bool test_require_delay_IR2(char const* id);
bool test_require_master_filter_coeffs(char const* id);

// The fourteen classes in the order a change announces them: the flag raised and the predicate that decides.
struct change_class {
  pending_flag flag;
  bool (*applies)(char const* id);
};
constexpr int change_class_count = 14;
extern change_class const change_classes[change_class_count];
