// One row of the host parameter table (host/parameter_table_rows.h, generated).
#pragma once

struct parameter_row {
  int position;              // place in the host's list after "Master Bypass"; -1: editor only
  int index;                 // editor index and control tag, 0..365; -1: none
  char const* id;            // host identifier
  char const* display_name;  // "N: ShortNam"; null for the editor-only rows
  int steps;                 // 2 switch, 128 continuous, 48 program selector; -1 editor only
  int word;                  // float word of the record; -1: no word (the program selector)
  int byte;                  // 4 x word
  bool program0;             // the word lives in program 0 of the bank, whatever program is current
};
