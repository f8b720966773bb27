// The word map of one program record: every 32-bit word of the 2,972-byte record, in word order.
// The record's bytes are the stored form in host chunks, FXB banks and TFX files, so this list is a file format.
//
//   T(word, name, bytes)                     text field (name or file path)
//   F(word, name, parameter index, default)  float word; parameter index -1 where the word has none
//   I(word, name, default)                   32-bit integer word with a reset default
//   N(word, name)                            32-bit integer word that reset leaves alone
//   R(word, name, words)                     reserved words: carried along by copies, never written by reset
#pragma once

// clang-format off
#define HALVANE_PROGRAM_WORDS(T, F, I, N, R) \
  T(0, program_name, 24) \
  F(6, master_gain, 0, 0.5f) \
  F(7, master_mix, 1, 1.0f) \
  F(8, master_ir1_ir2_mix, 3, 0.5f) \
  F(9, master_ir1_ir2_mix_mod, 4, 0.0f) \
  F(10, ir1_toggle, 7, 1.0f) \
  F(11, ir1_gain, 11, 0.3f) \
  F(12, ir1_balance, 12, 0.5f) \
  F(13, ir1_user_resample_factor, 16, 0.5f) \
  F(14, ir1_crop_from_start, 17, 0.0f) \
  F(15, ir1_crop_from_end, 18, 1.0f) \
  F(16, ir1_pre_delay, 20, 0.0f) \
  F(17, ir1_adshr_a, 21, 0.0f) \
  F(18, ir1_adshr_d, 22, 0.0f) \
  F(19, ir1_adshr_s, 23, 1.0f) \
  F(20, ir1_adshr_h, 24, 1.0f) \
  F(21, ir1_adshr_r, 25, 0.0f) \
  F(22, ir2_toggle, 43, 0.0f) \
  F(23, ir2_gain, 47, 0.3f) \
  F(24, ir2_balance, 48, 0.5f) \
  F(25, ir2_user_resample_factor, 52, 0.5f) \
  F(26, ir2_crop_from_start, 53, 0.0f) \
  F(27, ir2_crop_from_end, 54, 1.0f) \
  F(28, ir2_pre_delay, 56, 0.0f) \
  F(29, ir2_adshr_a, 57, 0.0f) \
  F(30, ir2_adshr_d, 58, 0.0f) \
  F(31, ir2_adshr_s, 59, 1.0f) \
  F(32, ir2_adshr_h, 60, 1.0f) \
  F(33, ir2_adshr_r, 61, 0.0f) \
  F(34, ir1_flt_master_toggle, 79, 0.0f) \
  F(35, ir1_flt1_toggle, 80, 0.0f) \
  F(36, ir1_flt1_mode, 81, 0.0f) \
  F(37, ir1_flt1_freq, 82, 0.2f) \
  F(38, ir1_flt1_gain, 83, 0.5f) \
  F(39, ir1_flt1_q, 84, 0.5f) \
  F(40, ir1_flt2_toggle, 85, 0.0f) \
  F(41, ir1_flt2_mode, 86, 0.0f) \
  F(42, ir1_flt2_freq, 87, 0.4f) \
  F(43, ir1_flt2_gain, 88, 0.5f) \
  F(44, ir1_flt2_q, 89, 0.5f) \
  F(45, ir1_flt3_toggle, 90, 0.0f) \
  F(46, ir1_flt3_mode, 91, 0.0f) \
  F(47, ir1_flt3_freq, 92, 0.6f) \
  F(48, ir1_flt3_gain, 93, 0.5f) \
  F(49, ir1_flt3_q, 94, 0.5f) \
  F(50, ir1_flt4_toggle, 95, 0.0f) \
  F(51, ir1_flt4_mode, 96, 0.0f) \
  F(52, ir1_flt4_freq, 97, 0.8f) \
  F(53, ir1_flt4_gain, 98, 0.5f) \
  F(54, ir1_flt4_q, 99, 0.5f) \
  F(55, ir1_flt5_toggle, 100, 0.0f) \
  F(56, ir1_flt5_mode, 101, 0.0f) \
  F(57, ir1_flt5_freq, 102, 1.0f) \
  F(58, ir1_flt5_gain, 103, 0.5f) \
  F(59, ir1_flt5_q, 104, 0.5f) \
  F(60, ir2_flt_master_toggle, 105, 0.0f) \
  F(61, ir2_flt1_toggle, 106, 0.0f) \
  F(62, ir2_flt1_mode, 107, 0.0f) \
  F(63, ir2_flt1_freq, 108, 0.2f) \
  F(64, ir2_flt1_gain, 109, 0.5f) \
  F(65, ir2_flt1_q, 110, 0.5f) \
  F(66, ir2_flt2_toggle, 111, 0.0f) \
  F(67, ir2_flt2_mode, 112, 0.0f) \
  F(68, ir2_flt2_freq, 113, 0.4f) \
  F(69, ir2_flt2_gain, 114, 0.5f) \
  F(70, ir2_flt2_q, 115, 0.5f) \
  F(71, ir2_flt3_toggle, 116, 0.0f) \
  F(72, ir2_flt3_mode, 117, 0.0f) \
  F(73, ir2_flt3_freq, 118, 0.6f) \
  F(74, ir2_flt3_gain, 119, 0.5f) \
  F(75, ir2_flt3_q, 120, 0.5f) \
  F(76, ir2_flt4_toggle, 121, 0.0f) \
  F(77, ir2_flt4_mode, 122, 0.0f) \
  F(78, ir2_flt4_freq, 123, 0.8f) \
  F(79, ir2_flt4_gain, 124, 0.5f) \
  F(80, ir2_flt4_q, 125, 0.5f) \
  F(81, ir2_flt5_toggle, 126, 0.0f) \
  F(82, ir2_flt5_mode, 127, 0.0f) \
  F(83, ir2_flt5_freq, 128, 1.0f) \
  F(84, ir2_flt5_gain, 129, 0.5f) \
  F(85, ir2_flt5_q, 130, 0.5f) \
  F(86, flt_master_toggle, 214, 0.0f) \
  F(87, flt1_toggle, 215, 0.0f) \
  F(88, flt1_mode, 216, 0.0f) \
  F(89, flt1_freq, 217, 0.2f) \
  F(90, flt1_freq_mod, 218, 0.0f) \
  F(91, flt1_freq_mod_phase, 219, 0.0f) \
  F(92, flt1_gain, 220, 0.5f) \
  F(93, flt1_gain_mod, 221, 0.0f) \
  F(94, flt1_gain_mod_phase, 222, 0.0f) \
  F(95, flt1_q, 223, 0.5f) \
  F(96, flt2_toggle, 224, 0.0f) \
  F(97, flt2_mode, 225, 0.0f) \
  F(98, flt2_freq, 226, 0.4f) \
  F(99, flt2_freq_mod, 227, 0.0f) \
  F(100, flt2_freq_mod_phase, 228, 0.0f) \
  F(101, flt2_gain_mod, 230, 0.0f) \
  F(102, flt2_gain_mod_phase, 231, 0.0f) \
  F(103, flt2_gain, 229, 0.5f) \
  F(104, flt2_q, 232, 0.5f) \
  F(105, flt3_toggle, 233, 0.0f) \
  F(106, flt3_mode, 234, 0.0f) \
  F(107, flt3_freq, 235, 0.6f) \
  F(108, flt3_freq_mod, 236, 0.0f) \
  F(109, flt3_freq_mod_phase, 237, 0.0f) \
  F(110, flt3_gain, 238, 0.5f) \
  F(111, flt3_gain_mod, 239, 0.0f) \
  F(112, flt3_gain_mod_phase, 240, 0.0f) \
  F(113, flt3_q, 241, 0.5f) \
  F(114, flt4_toggle, 242, 0.0f) \
  F(115, flt4_mode, 243, 0.0f) \
  F(116, flt4_freq, 244, 0.8f) \
  F(117, flt4_freq_mod, 245, 0.0f) \
  F(118, flt4_freq_mod_phase, 246, 0.0f) \
  F(119, flt4_gain, 247, 0.5f) \
  F(120, flt4_gain_mod, 248, 0.0f) \
  F(121, flt4_gain_mod_phase, 249, 0.0f) \
  F(122, flt4_q, 250, 0.5f) \
  F(123, flt5_toggle, 251, 0.0f) \
  F(124, flt5_mode, 252, 0.0f) \
  F(125, flt5_freq, 253, 1.0f) \
  F(126, flt5_freq_mod, 254, 0.0f) \
  F(127, flt5_freq_mod_phase, 255, 0.0f) \
  F(128, flt5_gain, 256, 0.5f) \
  F(129, flt5_gain_mod, 257, 0.0f) \
  F(130, flt5_gain_mod_phase, 258, 0.0f) \
  F(131, flt5_q, 259, 0.5f) \
  F(132, chorus_master_feedback, 260, 0.25f) \
  F(133, chorus_master_width, 261, 0.75f) \
  F(134, chorus_master_dry, 262, 1.0f) \
  F(135, chorus_master_wet, 263, 0.8f) \
  F(136, chorus_master_delay_ms, 264, 0.5f) \
  F(137, chorus_master_delay_mod_ms, 265, 0.5f) \
  F(138, chorus_master_delay_mod_rate_hz, 266, 0.5f) \
  F(139, chorus_master_toggle, 267, 0.0f) \
  F(140, lfo1_rate, 211, 0.125f) \
  F(141, lfo2_rate, 212, 0.125f) \
  F(142, lfo3_rate, 213, 0.125f) \
  F(143, ir1_normalise, 10, 1.0f) \
  F(144, ir2_normalise, 46, 1.0f) \
  F(145, ir1_reverse, 19, 0.0f) \
  F(146, ir2_reverse, 55, 0.0f) \
  F(147, ir1_topology, 8, 0.0f) \
  F(148, ir2_topology, 44, 0.0f) \
  F(149, master_wet_lock_ignore, 2, 0.0f) \
  F(150, chorus_ir1_feedback, 268, 0.25f) \
  F(151, chorus_ir1_width, 269, 0.75f) \
  F(152, chorus_ir1_dry, 270, 1.0f) \
  F(153, chorus_ir1_wet, 271, 0.8f) \
  F(154, chorus_ir1_delay_ms, 272, 0.5f) \
  F(155, chorus_ir1_delay_mod_ms, 273, 0.5f) \
  F(156, chorus_ir1_delay_mod_rate_hz, 274, 0.5f) \
  F(157, chorus_ir1_toggle, 275, 0.0f) \
  F(158, chorus_ir2_feedback, 276, 0.25f) \
  F(159, chorus_ir2_width, 277, 0.75f) \
  F(160, chorus_ir2_dry, 278, 1.0f) \
  F(161, chorus_ir2_wet, 279, 0.8f) \
  F(162, chorus_ir2_delay_ms, 280, 0.5f) \
  F(163, chorus_ir2_delay_mod_ms, 281, 0.5f) \
  F(164, chorus_ir2_delay_mod_rate_hz, 282, 0.5f) \
  F(165, chorus_ir2_toggle, 283, 0.0f) \
  F(166, ir1_balance_mod, 13, 0.0f) \
  F(167, ir1_balance_mod_phase, 14, 0.0f) \
  F(168, ir2_balance_mod, 49, 0.0f) \
  F(169, ir2_balance_mod_phase, 50, 0.0f) \
  F(170, master_stereo_mono, 5, 0.0f) \
  F(171, ir1_stereo_mono, 15, 0.0f) \
  F(172, ir2_stereo_mono, 51, 0.0f) \
  F(173, ir1_ir2_chain, 284, 0.0f) \
  F(174, ir1_adshr_a_alpha, 26, 0.0f) \
  F(175, ir1_adshr_d_alpha, 27, 0.0f) \
  F(176, ir1_adshr_r_alpha, 28, 0.0f) \
  F(177, ir1_adshr_a_alpha_inv, 29, 0.0f) \
  F(178, ir1_adshr_d_alpha_inv, 30, 0.0f) \
  F(179, ir1_adshr_r_alpha_inv, 31, 0.0f) \
  F(180, ir2_adshr_a_alpha, 62, 0.0f) \
  F(181, ir2_adshr_d_alpha, 63, 0.0f) \
  F(182, ir2_adshr_r_alpha, 64, 0.0f) \
  F(183, ir2_adshr_a_alpha_inv, 65, 0.0f) \
  F(184, ir2_adshr_d_alpha_inv, 66, 0.0f) \
  F(185, ir2_adshr_r_alpha_inv, 67, 0.0f) \
  F(186, ir1_flt1_freq_to, 131, 0.0f) \
  F(187, ir1_flt1_freq_to_start, 132, 0.0f) \
  F(188, ir1_flt1_freq_to_end, 133, 1.0f) \
  F(189, ir1_flt1_gain_to, 134, 0.0f) \
  F(190, ir1_flt1_gain_to_start, 135, 0.0f) \
  F(191, ir1_flt1_gain_to_end, 136, 1.0f) \
  F(192, ir1_flt2_freq_to, 137, 0.0f) \
  F(193, ir1_flt2_freq_to_start, 138, 0.0f) \
  F(194, ir1_flt2_freq_to_end, 139, 1.0f) \
  F(195, ir1_flt2_gain_to, 140, 0.0f) \
  F(196, ir1_flt2_gain_to_start, 141, 0.0f) \
  F(197, ir1_flt2_gain_to_end, 142, 1.0f) \
  F(198, ir1_flt3_freq_to, 143, 0.0f) \
  F(199, ir1_flt3_freq_to_start, 144, 0.0f) \
  F(200, ir1_flt3_freq_to_end, 145, 1.0f) \
  F(201, ir1_flt3_gain_to, 146, 0.0f) \
  F(202, ir1_flt3_gain_to_start, 147, 0.0f) \
  F(203, ir1_flt3_gain_to_end, 148, 1.0f) \
  F(204, ir1_flt4_freq_to, 149, 0.0f) \
  F(205, ir1_flt4_freq_to_start, 150, 0.0f) \
  F(206, ir1_flt4_freq_to_end, 151, 1.0f) \
  F(207, ir1_flt4_gain_to, 152, 0.0f) \
  F(208, ir1_flt4_gain_to_start, 153, 0.0f) \
  F(209, ir1_flt4_gain_to_end, 154, 1.0f) \
  F(210, ir1_flt5_freq_to, 155, 0.0f) \
  F(211, ir1_flt5_freq_to_start, 156, 0.0f) \
  F(212, ir1_flt5_freq_to_end, 157, 1.0f) \
  F(213, ir1_flt5_gain_to, 158, 0.0f) \
  F(214, ir1_flt5_gain_to_start, 159, 0.0f) \
  F(215, ir1_flt5_gain_to_end, 160, 1.0f) \
  F(216, ir2_flt1_freq_to, 161, 0.0f) \
  F(217, ir2_flt1_freq_to_start, 162, 0.0f) \
  F(218, ir2_flt1_freq_to_end, 163, 1.0f) \
  F(219, ir2_flt1_gain_to, 164, 0.0f) \
  F(220, ir2_flt1_gain_to_start, 165, 0.0f) \
  F(221, ir2_flt1_gain_to_end, 166, 1.0f) \
  F(222, ir2_flt2_freq_to, 167, 0.0f) \
  F(223, ir2_flt2_freq_to_start, 168, 0.0f) \
  F(224, ir2_flt2_freq_to_end, 169, 1.0f) \
  F(225, ir2_flt2_gain_to, 170, 0.0f) \
  F(226, ir2_flt2_gain_to_start, 171, 0.0f) \
  F(227, ir2_flt2_gain_to_end, 172, 1.0f) \
  F(228, ir2_flt3_freq_to, 173, 0.0f) \
  F(229, ir2_flt3_freq_to_start, 174, 0.0f) \
  F(230, ir2_flt3_freq_to_end, 175, 1.0f) \
  F(231, ir2_flt3_gain_to, 176, 0.0f) \
  F(232, ir2_flt3_gain_to_start, 177, 0.0f) \
  F(233, ir2_flt3_gain_to_end, 178, 1.0f) \
  F(234, ir2_flt4_freq_to, 179, 0.0f) \
  F(235, ir2_flt4_freq_to_start, 180, 0.0f) \
  F(236, ir2_flt4_freq_to_end, 181, 1.0f) \
  F(237, ir2_flt4_gain_to, 182, 0.0f) \
  F(238, ir2_flt4_gain_to_start, 183, 0.0f) \
  F(239, ir2_flt4_gain_to_end, 184, 1.0f) \
  F(240, ir2_flt5_freq_to, 185, 0.0f) \
  F(241, ir2_flt5_freq_to_start, 186, 0.0f) \
  F(242, ir2_flt5_freq_to_end, 187, 1.0f) \
  T(243, ir1a_path, 300) \
  T(318, ir1b_path, 300) \
  F(393, master_ir1_ir2_mix_law, 345, 1.0f) \
  R(394, reserved_394, 7) \
  F(401, ir1_sts_toggle, 332, 0.0f) \
  F(402, ir1_sts_relative_gain, 333, 0.71f) \
  F(403, ir1_sts_high_pass_freq, 334, 0.05f) \
  F(404, ir1_sts_high_pass_toggle, 335, 1.0f) \
  F(405, ir1_sts_pre_delay, 336, 0.3f) \
  F(406, ir2_sts_toggle, 337, 0.0f) \
  F(407, ir2_sts_relative_gain, 338, 0.71f) \
  F(408, ir2_sts_high_pass_freq, 339, 0.05f) \
  F(409, ir2_sts_high_pass_toggle, 340, 1.0f) \
  F(410, ir2_sts_pre_delay, 341, 0.3f) \
  F(411, master_mixer_modulation_order, 6, 1.0f) \
  F(412, ir1_cross_channel, 42, 0.0f) \
  F(413, ir2_cross_channel, 78, 0.0f) \
  F(414, ir1_flt1_freq_mod_shape, 191, 0.0f) \
  F(415, ir1_flt2_freq_mod_shape, 192, 0.0f) \
  F(416, ir1_flt3_freq_mod_shape, 193, 0.0f) \
  F(417, ir1_flt4_freq_mod_shape, 194, 0.0f) \
  F(418, ir1_flt5_freq_mod_shape, 195, 0.0f) \
  F(419, ir2_flt1_freq_mod_shape, 196, 0.0f) \
  F(420, ir2_flt2_freq_mod_shape, 197, 0.0f) \
  F(421, ir2_flt3_freq_mod_shape, 198, 0.0f) \
  F(422, ir2_flt4_freq_mod_shape, 199, 0.0f) \
  F(423, ir2_flt5_freq_mod_shape, 200, 0.0f) \
  F(424, ir1_flt1_gain_mod_shape, 201, 0.0f) \
  F(425, ir1_flt2_gain_mod_shape, 202, 0.0f) \
  F(426, ir1_flt3_gain_mod_shape, 203, 0.0f) \
  F(427, ir1_flt4_gain_mod_shape, 204, 0.0f) \
  F(428, ir1_flt5_gain_mod_shape, 205, 0.0f) \
  F(429, ir2_flt1_gain_mod_shape, 206, 0.0f) \
  F(430, ir2_flt2_gain_mod_shape, 207, 0.0f) \
  F(431, ir2_flt3_gain_mod_shape, 208, 0.0f) \
  F(432, ir2_flt4_gain_mod_shape, 209, 0.0f) \
  F(433, ir2_flt5_gain_mod_shape, 210, 0.0f) \
  I(434, cc1_number, 0) \
  I(435, cc1_parameter, -1) \
  I(436, cc2_number, 0) \
  I(437, cc2_parameter, -1) \
  F(438, master_mix_lock_status, 331, 0.0f) \
  F(439, master_mix_locked_value, -1, 1.0f) \
  F(440, master_gain_lock_status, 330, 0.0f) \
  F(441, master_gain_locked_value, -1, 0.5f) \
  F(442, ir1_width, 9, 0.5f) \
  F(443, ir2_width, 45, 0.5f) \
  F(444, ir1_er_size, 32, 0.5f) \
  F(445, ir1_er_diffusion, 33, 0.5f) \
  F(446, ir1_er_distance, 34, 0.5f) \
  F(447, ir1_er_position, 35, 0.5f) \
  F(448, ir1_er_separation, 36, 0.5f) \
  I(449, ir1_er_room_number, 0) \
  F(450, ir1_er_depth, 37, 0.2f) \
  F(451, ir2_er_size, 68, 0.5f) \
  F(452, ir2_er_diffusion, 69, 0.5f) \
  F(453, ir2_er_distance, 70, 0.5f) \
  F(454, ir2_er_position, 71, 0.5f) \
  F(455, ir2_er_separation, 72, 0.5f) \
  I(456, ir2_er_room_number, 0) \
  F(457, ir2_er_depth, 73, 0.2f) \
  F(458, ir1_delay_dry, 300, 1.0f) \
  F(459, ir1_delay_l_toggle, 301, 0.0f) \
  F(460, ir1_delay_l_tempo, -1, 120.0f) \
  I(461, ir1_delay_l_note_num, 6) \
  I(462, ir1_delay_l_note_den, 16) \
  F(463, ir1_delay_l_delay_mod, 302, 0.09f) \
  F(464, ir1_delay_l_delay_mod_rate, 303, 0.32f) \
  F(465, ir1_delay_l_feedback, 304, 0.0f) \
  F(466, ir1_delay_l_feedback_opposite, 305, 0.4f) \
  F(467, ir1_delay_l_wet, 306, 0.71f) \
  F(468, ir2_flt5_gain_to, 188, 0.0f) \
  F(469, ir2_flt5_gain_to_start, 189, 0.0f) \
  F(470, ir2_flt5_gain_to_end, 190, 1.0f) \
  F(471, ir1_delay_r_toggle, 307, 0.0f) \
  F(472, ir1_delay_r_tempo, -1, 120.0f) \
  I(473, ir1_delay_r_note_num, 4) \
  I(474, ir1_delay_r_note_den, 16) \
  F(475, ir1_delay_r_delay_mod, 308, 0.18f) \
  F(476, ir1_delay_r_delay_mod_rate, 309, 0.29f) \
  F(477, ir1_delay_r_feedback, 310, 0.0f) \
  F(478, ir1_delay_r_feedback_opposite, 311, 0.45f) \
  F(479, ir1_delay_r_wet, 312, 0.71f) \
  F(480, ir2_delay_dry, 315, 1.0f) \
  F(481, ir2_delay_l_toggle, 316, 0.0f) \
  F(482, ir2_delay_l_tempo, -1, 120.0f) \
  I(483, ir2_delay_l_note_num, 7) \
  I(484, ir2_delay_l_note_den, 16) \
  F(485, ir2_delay_l_delay_mod, 317, 0.15f) \
  F(486, ir2_delay_l_delay_mod_rate, 318, 0.42f) \
  F(487, ir2_delay_l_feedback, 319, 0.0f) \
  F(488, ir2_delay_l_feedback_opposite, 320, 0.4f) \
  F(489, ir2_delay_l_wet, 321, 0.71f) \
  F(490, ir2_delay_r_toggle, 322, 0.0f) \
  F(491, ir2_delay_r_tempo, -1, 120.0f) \
  I(492, ir2_delay_r_note_num, 12) \
  T(493, ir2a_path, 300) \
  T(568, ir2b_path, 300) \
  F(643, ir1_tail_length, 38, 0.36f) \
  I(644, ir1_tail_tint, 0) \
  F(645, ir1_tail_diffusion, 39, 0.39f) \
  I(646, ir1_tail_density, 0) \
  F(647, ir1_tail_variant, 40, 0.0f) \
  F(648, ir1_tail_diffuse_length, 41, 1.0f) \
  F(649, ir2_tail_diffusion, 75, 0.39f) \
  F(650, ir2_tail_length, 74, 0.36f) \
  I(651, ir2_tail_tint, 0) \
  I(652, ir2_tail_density, 0) \
  F(653, ir2_tail_variant, 76, 0.0f) \
  F(654, ir2_tail_diffuse_length, 77, 1.0f) \
  F(655, ir1_additive_noise_wet, 343, 0.0f) \
  F(656, ir2_additive_noise_wet, 344, 0.0f) \
  F(657, ir1_additive_noise_dry, -1, 1.0f) \
  F(658, ir2_additive_noise_dry, -1, 1.0f) \
  F(659, ir1_additive_noise_decay, -1, 0.5f) \
  F(660, ir2_additive_noise_decay, -1, 0.5f) \
  F(661, ir1_additive_noise_reserved, -1, 0.0f) \
  F(662, ir2_additive_noise_reserved, -1, 0.0f) \
  F(663, pitch_mod_ir1_split_point, 346, 0.1f) \
  F(664, pitch_mod_ir1_section1_toggle, 347, 0.0f) \
  F(665, pitch_mod_ir1_section1_mod_rate, 348, 0.2f) \
  F(666, pitch_mod_ir1_section1_mod_depth, 349, 0.2f) \
  F(667, pitch_mod_ir1_section2_toggle, 350, 0.0f) \
  F(668, pitch_mod_ir1_section2_mod_rate, 351, 0.5f) \
  F(669, pitch_mod_ir1_section2_mod_depth, 352, 0.5f) \
  F(670, pitch_mod_ir2_split_point, 353, 0.1f) \
  F(671, pitch_mod_ir2_section1_toggle, 354, 0.0f) \
  F(672, pitch_mod_ir2_section1_mod_rate, 355, 0.2f) \
  F(673, pitch_mod_ir2_section1_mod_depth, 356, 0.2f) \
  F(674, pitch_mod_ir2_section2_toggle, 357, 0.0f) \
  F(675, pitch_mod_ir2_section2_mod_rate, 358, 0.5f) \
  F(676, pitch_mod_ir2_section2_mod_depth, 359, 0.5f) \
  F(677, ir1_stacked_rate, 362, 0.5f) \
  F(678, ir1_stacked_head_tail_mix, 360, 0.5f) \
  F(679, ir1_stacked_depth, -1, 1.0f) \
  F(680, ir1_stacked_head_permit_mod, 364, 1.0f) \
  F(681, ir2_stacked_rate, 363, 0.5f) \
  F(682, ir2_stacked_head_tail_mix, 361, 0.5f) \
  F(683, ir2_stacked_depth, -1, 1.0f) \
  F(684, ir2_stacked_head_permit_mod, 365, 1.0f) \
  R(685, reserved_685, 23) \
  I(708, ir2_delay_r_note_den, 16) \
  F(709, ir2_delay_r_delay_mod, 323, 0.15f) \
  F(710, ir2_delay_r_delay_mod_rate, 324, 0.32f) \
  F(711, ir2_delay_r_feedback, 325, 0.0f) \
  F(712, ir2_delay_r_feedback_opposite, 326, 0.45f) \
  F(713, ir2_delay_r_wet, 327, 0.71f) \
  F(714, master_delay_dry, 285, 1.0f) \
  F(715, master_delay_l_toggle, 286, 0.0f) \
  F(716, master_delay_l_tempo, -1, 120.0f) \
  I(717, master_delay_l_note_num, 3) \
  I(718, master_delay_l_note_den, 16) \
  F(719, master_delay_l_delay_mod, 287, 0.05f) \
  F(720, master_delay_l_delay_mod_rate, 288, 0.4f) \
  F(721, master_delay_l_feedback, 289, 0.0f) \
  F(722, master_delay_l_feedback_opposite, 290, 0.4f) \
  F(723, master_delay_l_wet, 291, 0.71f) \
  F(724, master_delay_r_toggle, 292, 0.0f) \
  F(725, master_delay_r_tempo, -1, 120.0f) \
  I(726, master_delay_r_note_num, 5) \
  I(727, master_delay_r_note_den, 16) \
  F(728, master_delay_r_delay_mod, 293, 0.1f) \
  F(729, master_delay_r_delay_mod_rate, 294, 0.3f) \
  F(730, master_delay_r_feedback, 295, 0.0f) \
  F(731, master_delay_r_feedback_opposite, 296, 0.45f) \
  F(732, master_delay_r_wet, 297, 0.71f) \
  F(733, master_delay_l_tempo_lock, 298, 1.0f) \
  F(734, master_delay_r_tempo_lock, 299, 1.0f) \
  F(735, ir1_delay_l_tempo_lock, 313, 1.0f) \
  F(736, ir1_delay_r_tempo_lock, 314, 1.0f) \
  F(737, ir2_delay_l_tempo_lock, 328, 1.0f) \
  F(738, ir2_delay_r_tempo_lock, 329, 1.0f) \
  I(739, ir1_type, 0) \
  I(740, ir2_type, 0) \
  N(741, program_build) \
  N(742, program_index)

// clang-format on
