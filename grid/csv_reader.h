#pragma once
// The reading of delimited text files, line by line and field by field, as
// the grid loads them (grid_csv.cpp). No Qt here: the fuzz target builds it
// alone.
//
// A quoted field cannot span lines: each text line of the file is one grid
// row.

#include <string>
#include <string_view>
#include <vector>

namespace grid {

// The text lines of a file's bytes: lines end at LF, CR LF or CR; a UTF-8
// byte-order mark at the start is dropped; a final line end does not start
// another line (an empty file has none). The views point into bytes.
std::vector<std::string_view> CsvFileLines(std::string_view bytes);

// A line as UTF-8: a line that is not UTF-8 is read as Windows-1252, or as
// code page 437 with oemConvert.
std::string CsvLineText(std::string_view line, bool oemConvert);

// The delimiter of a file from its first two lines (the second empty when
// the file has one): of ",", ";", "#", TAB and "|", the one that occurs as
// often on both lines and more often than every earlier one taken; counted
// first without doubled occurrences, then, when none was taken, all of
// them. '\0' when neither count takes one.
char DetectCsvDelimiter(std::string_view line1, std::string_view line2);

// The fields of one line. A field that starts with a double quote runs to
// the next double quote that is not doubled; its doubled quotes become
// single ones, and what stands between its closing quote and the next
// delimiter is dropped. A quoted field without a closing quote is empty and
// its text up to the next delimiter is dropped. The text after the last
// delimiter, when not empty, is the last field, a leading and a trailing
// double quote taken off. With javaCSV "~" stands for a line break (CR LF);
// otherwise an LF becomes CR LF. delimiter '\0': the line is one field.
std::vector<std::string> SplitCsvLine(std::string_view line, char delimiter, bool javaCSV);

}  // namespace grid
