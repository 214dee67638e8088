#pragma once
// The grid's free-standing text routines: the row filter's matcher, the
// typing of cell texts (number, float, text; plain, mini-HTML, rich text,
// formula, URL), date reading, and the small conversions the clipboard,
// CSV and typed access use. No Qt here: the fuzz targets build it alone.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/date_time.h"
#include "platform/vcl/geometry.h"

namespace grid {

enum class TTextType { ttText, ttHTML, ttRTF, ttFormula, ttURL };

// ---- the filter expression language ----
// A whole expression: terms joined by "&" (and) or ";", "^", "|" (or),
// combined strictly from the left.
bool MatchStrEx(std::string_view condition, std::string_view text, bool caseSensitive);
// One term, upper-casing both sides when not case-sensitive.
bool MatchStr(std::string_view term, std::string_view text, bool caseSensitive);
// One term as given: a ">"/"<" comparison, else a wildcard pattern ("*",
// "?", "!" inverting). Runs in time linear in the product of the lengths
// however many "*" the term holds.
bool Matches(std::string_view term, std::string_view text);
// A date in the order of the short date format, split at the date
// separator.
bool IsDate(std::string_view text, rtl::TDateTime& date);
// Short dates of the sort styles: day (EU) or month (US), a separator (the
// first of "/", "." and "-" the text holds), month or day, the same
// separator, the year. Two-digit years 0..25 are 2000..2025 and 26..99
// 1926..1999; a year written with three or more digits is taken as
// written. 0.0 for a text that is no such date.
rtl::TDateTime StrToShortDateEU(std::string_view text);
rtl::TDateTime StrToShortdateUS(std::string_view text);

// ---- typing ----
// 0 integer, 1 float, 2 text (by the number settings of the runtime).
int IsType(std::string_view text);
// Never ttURL.
TTextType TextType(std::string_view text, bool htmlEnabled);
bool IsURL(std::string_view text);
void StripURLProtocol(std::string& text);
struct TGridCellName {
  int X = 0;  // column
  int Y = 0;  // row
};
// "R<row>C<col>" in any case.
bool NameToCell(std::string_view name, TGridCellName& cell);

// ---- small conversions ----
// Position (from 1) of sub, given upper-case, in the ASCII-upper-cased text.
int FIPos(std::string_view sub, std::string_view text);
int VarPos(std::string_view sub, std::string_view text, int& position);
// The first character of text that is in charSet, else '\0'.
char FirstChar(std::string_view charSet, std::string_view text);
bool IsInGridRect(int left, int top, int right, int bottom, int c, int r);
int Max(int a, int b);
int Min(int a, int b);
std::string RemoveSeps(std::string_view text);
std::string CLFToLF(std::string_view text);
void StringToPassword(std::string& text, char ch);
// Texts are UTF-8 throughout: nothing to convert.
void OemToString(std::string& text);
// Each pair of ch (from the left) made one.
std::string DoubleToSingleChar(char ch, std::string_view text);
void LineFeedsToCSV(std::string& text);
void CSVToLineFeeds(std::string& text);
// What a paste of a text into the grid did: the cells it wrote and, when
// it wrote any, the fields it could not write (beyond counts it could not
// grow, or in cells that take no text), each by its place in the text (X
// the field, Y the line).
struct TPasted {
  int written = 0;
  std::vector<vcl::TPoint> unwritten;
};
void JavaToLineFeeds(std::string& text);
void GetNextLine(std::string& text, bool multiLine, std::string& line);
int LinesInText(std::string_view text, bool multiLine);
// The date after date in a series stepping by the given years, months and
// days (the differences of the first two dates) or, when more than one of
// them is set (or none), by step days. A day the target month lacks
// becomes its last day.
rtl::TDateTime GetNextDate(int yearStep, int monthStep, int dayStep, rtl::TDateTime step,
                           rtl::TDateTime date);
// Position (from 1) of the first ch that is not doubled, doubled ones
// pairing from the left; 0 for none.
int SinglePos(char ch, std::string_view text, int& position);
// The occurrences of ch that are not doubled (pairing as SinglePos).
int NumSingleChar(char ch, std::string_view text);
int NumChar(char ch, std::string_view text);
char LowCase(char ch);
std::string ShiftCase(std::string_view text);

}  // namespace grid
