/*
 * Checks how INI settings are read and changed, first as functions from bytes to bytes and then on
 * files on disk. The byte tests are tables run by a shared body, and the write bodies read their
 * result back, so reader and writer are held to the same rules. The file tests work in a temporary
 * folder and also look at what a rewrite must leave alone: modes or attributes, links, and the
 * folder's listing, where a leftover temporary file would show. Failures are provoked by
 * permissions, a file size limit and replaced or failing system calls. The limit and the replaced
 * call act on the whole process, so they are put back before the file is read again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileReplace.h"
#include "core/FileWriting.h"
#include "core/IniFile.h"
#include "tests/FileBytes.h"
#include "tests/SystemForTests.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// --- Reading a file's bytes ----------------------------------------------------------------

struct ReadCase {
  // Becomes part of the test's name through the lambda at INSTANTIATE_TEST_SUITE_P, so it must be
  // made of ASCII letters and digits and be unique within its table.
  const char* name;
  // A std::string and not a char pointer, because one case has a zero byte in its value; the s
  // suffix on that literal keeps the bytes after it.
  std::string text;
  const char* section;
  const char* key;
  std::string expected;
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter. Without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheValue) {
  const ReadCase& c = GetParam();
  // A missing section, a missing key and an empty value give the same empty string, so an expected
  // "" does not tell them apart.
  EXPECT_EQ(ReadProfileStringFrom(c.text, c.section, c.key), c.expected);
}

// The header cases fix how a section name is cut out: from "[" to the first "]", or to the end of
// the line if there is none, then trimmed. So "[Opt]ion]" is the section "Opt", and the "Dict=y"
// behind a closed header is not a key. The names asked for are trimmed as well.
const ReadCase kLookupCases[] = {
    {"PlainKey", "[Option]\r\nDict=list.txt\r\n", "Option", "Dict", "list.txt"},
    {"SectionAndKeyIgnoreCase", "[oPTION]\r\ndICT=list.txt\r\n", "Option", "Dict", "list.txt"},
    // Only ASCII folds: "É" and "é" are different bytes and different names.
    {"NonAsciiNamesMatchExactly", "[Option]\r\n\xc3\x89t\xc3\xa9=x\r\n", "Option",
     "\xc3\xa9t\xc3\xa9", ""},
    {"KeyOfAnotherSectionIsNotSeen", "[Other]\r\nDict=x\r\n[Option]\r\nBackground=y\r\n", "Option",
     "Dict", ""},
    {"SectionEndsAtTheNextHeader", "[Option]\r\n[Other]\r\nDict=x\r\n", "Option", "Dict", ""},
    {"KeysBeforeTheFirstSectionAreIgnored", "Dict=x\r\n[Option]\r\n", "Option", "Dict", ""},
    {"MissingSection", "[Other]\r\nDict=x\r\n", "Option", "Dict", ""},
    {"MissingKey", "[Option]\r\nBackground=x\r\n", "Option", "Dict", ""},
    {"EmptyFile", "", "Option", "Dict", ""},
    {"LineWithoutEqualsIsNoKey", "[Option]\r\nDict\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"SplitsAtTheFirstEquals", "[Option]\r\nDict=a=b\r\n", "Option", "Dict", "a=b"},
    {"HeaderNameIsTrimmed", "[ \tOption ]\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"BlanksBeforeTheHeader", "  \t[Option]\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"HeaderWithoutClosingBracket", "[Option \r\nDict=x\r\n", "Option", "Dict", "x"},
    {"TextAfterTheBracketIsIgnored", "[Option] Dict=y\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"HeaderEndsAtTheFirstBracket", "[Opt]ion]\r\nDict=x\r\n", "Opt", "Dict", "x"},
    {"RequestedNamesAreTrimmed", "[Option]\r\nDict=x\r\n", " Option ", "\tDict ", "x"},
};
INSTANTIATE_TEST_SUITE_P(Lookup, IniReadTest, testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Order matters here: blanks are trimmed first and one matching pair of quotes is taken off after
// that, so quotes protect the blanks inside them. \" a b \" gives " a b " with its blanks,
// \"\"x\"\" gives \"x\", and a lone quote stays because it has no partner. Vertical tab and form
// feed count as blanks. A semicolon starts a comment only as the first character of a line that is
// not blank.
const ReadCase kValueCases[] = {
    {"BlanksAroundKeyAndValueAreTrimmed", "[Option]\r\n \t Dict \v\f= \t list.txt \f\v\r\n",
     "Option", "Dict", "list.txt"},
    {"InnerBlanksStay", "[Option]\r\nDict=my  list.txt\r\n", "Option", "Dict", "my  list.txt"},
    {"DoubleQuotesRemoved", "[Option]\r\nDict=\" a b \"\r\n", "Option", "Dict", " a b "},
    {"SingleQuotesRemoved", "[Option]\r\nDict=' a b '\r\n", "Option", "Dict", " a b "},
    {"OnlyOnePairRemoved", "[Option]\r\nDict=\"\"x\"\"\r\n", "Option", "Dict", "\"x\""},
    {"MismatchedQuotesStay", "[Option]\r\nDict=\"x'\r\n", "Option", "Dict", "\"x'"},
    {"LoneQuoteStays", "[Option]\r\nDict=\"\r\n", "Option", "Dict", "\""},
    {"QuotesInsideStay", "[Option]\r\nDict=a\"b\"\r\n", "Option", "Dict", "a\"b\""},
    {"EmptyQuotes", "[Option]\r\nDict=\"\"\r\n", "Option", "Dict", ""},
    {"EmptyValue", "[Option]\r\nDict=\r\n", "Option", "Dict", ""},
    {"BlankValue", "[Option]\r\nDict= \t \r\n", "Option", "Dict", ""},
    {"CommentLineIsSkipped", "[Option]\r\n;Dict=old\r\nDict=new\r\n", "Option", "Dict", "new"},
    {"IndentedCommentIsSkipped", "[Option]\r\n  ;Dict=old\r\nDict=new\r\n", "Option", "Dict",
     "new"},
    {"NoInlineComments", "[Option]\r\nDict=a.txt ; b\r\n", "Option", "Dict", "a.txt ; b"},
    {"SemicolonLaterInTheKeyIsNoComment", "[Option]\r\nDi;ct=x\r\n", "Option", "Di;ct", "x"},
    {"ValueBytesKeptAsTheyAre", "[Option]\r\nDict=\xb3\xe9\xbd\xb1\0.txt\r\n"s, "Option", "Dict",
     "\xb3\xe9\xbd\xb1\0.txt"s},
};
INSTANTIATE_TEST_SUITE_P(Values, IniReadTest, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CR, LF and CR LF each end one line, even mixed in one file. LF CR is two ends: in
// "[Option]\n\rDict=x" the CR ends an empty line, and the key still belongs to the section. Where
// a section or a key is repeated, the first one counts, and a key found only in the second section
// is not found at all.
const ReadCase kLayoutCases[] = {
    {"LfLines", "[Other]\nDict=no\n[Option]\nDict=x\n", "Option", "Dict", "x"},
    {"CrLines", "[Other]\rDict=no\r[Option]\rDict=x\r", "Option", "Dict", "x"},
    {"CrLfLines", "[Other]\r\nDict=no\r\n[Option]\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"MixedLineEnds", "[Other]\rDict=no\n[Option]\r\nDict=x", "Option", "Dict", "x"},
    {"LfCrIsTwoLineEnds", "[Option]\n\rDict=x\n\r", "Option", "Dict", "x"},
    {"FirstOfDuplicateKeysWins", "[Option]\r\nDict=first\r\ndict=second\r\n", "Option", "Dict",
     "first"},
    {"DuplicateSectionIsIgnored", "[Option]\r\nDict=first\r\n[OPTION]\r\nDict=second\r\n", "Option",
     "Dict", "first"},
    {"KeysOnlyInTheDuplicateSectionAreNotSeen",
     "[Option]\r\nDict=x\r\n[Option]\r\nBackground=y\r\n", "Option", "Background", ""},
    {"ByteOrderMarkIsReadPast", "\xef\xbb\xbf[Option]\r\nDict=x\r\n", "Option", "Dict", "x"},
    {"ByteOrderMarkLeavesLaterHeaders", "\xef\xbb\xbf[Other]\r\n[Option]\r\nDict=x\r\n", "Option",
     "Dict", "x"},
};
INSTANTIATE_TEST_SUITE_P(Layout, IniReadTest, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Writing a file's bytes ------------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheOneLine) {
  const WriteCase& c = GetParam();
  const std::string written = WriteProfileStringTo(c.before, c.section, c.key, c.value);
  EXPECT_EQ(written, c.after);
  // Reading back gives the same value because no case in this table has blanks or a pair of quotes
  // around its value; the reader would take those off.
  EXPECT_EQ(ReadProfileStringFrom(written, c.section, c.key), c.value);
}

// A changed line is written anew as key=value: the key keeps the file's spelling, but the blanks
// around it go, so "  dICT  = old.txt " becomes "dICT=new.txt". A new key goes after the last key
// line of its section, or after the header if there is none, which leaves later comments below it.
// New lines take the line end the file already uses there, CR LF if it has none, and a last line
// without an end is given one first.
const WriteCase kWriteCases[] = {
    {"ExistingKeyKeepsItsPlaceAndSpelling",
     "; settings\r\n[Option]\r\n  dICT  = old.txt \r\nBackground=bg.jpg\r\n", "Option", "Dict",
     "new.txt", "; settings\r\n[Option]\r\ndICT=new.txt\r\nBackground=bg.jpg\r\n"},
    {"OtherSectionsAndCommentsKeptByteForByte",
     "top text\n[A]\nx = 1 ;c\n\n;[Option]\n[Option]\nDict=old\n\t; note\n[B]\r y=\"2\"\r",
     "Option", "Dict", "new",
     "top text\n[A]\nx = 1 ;c\n\n;[Option]\n[Option]\nDict=new\n\t; note\n[B]\r y=\"2\"\r"},
    {"ExistingKeyOnTheLastLineWithoutLineBreak", "[Option]\nDict=old", "Option", "Dict", "new",
     "[Option]\nDict=new\n"},
    {"NewKeyAfterTheLastKeyLineOfItsSection",
     "[Option]\r\nDict=a.txt\r\n; about the picture\r\n\r\n[Other]\r\nz=1\r\n", "Option",
     "Background", "bg.jpg",
     "[Option]\r\nDict=a.txt\r\nBackground=bg.jpg\r\n; about the "
     "picture\r\n\r\n[Other]\r\nz=1\r\n"},
    {"NewKeyRightAfterAHeaderWithoutKeys", "[Option]\r\n; nothing yet\r\n[Other]\r\nz=1\r\n",
     "Option", "Dict", "a.txt", "[Option]\r\nDict=a.txt\r\n; nothing yet\r\n[Other]\r\nz=1\r\n"},
    {"NewKeyAfterAHeaderWithoutLineBreak", "[Option]", "Option", "Dict", "a.txt",
     "[Option]\r\nDict=a.txt\r\n"},
    {"NewKeyAfterALastKeyLineWithoutLineBreak", "[Option]\nDict=a.txt", "Option", "Background",
     "bg.jpg", "[Option]\nDict=a.txt\nBackground=bg.jpg\n"},
    {"NewKeyAfterALoneCr", "[Option]\rDict=a.txt\r[Other]\r", "Option", "Background", "bg.jpg",
     "[Option]\rDict=a.txt\rBackground=bg.jpg\r[Other]\r"},
    {"NewSectionAppended", "[Other]\r\nz=1\r\n", "Option", "Dict", "a.txt",
     "[Other]\r\nz=1\r\n[Option]\r\nDict=a.txt\r\n"},
    {"NewSectionAfterALineBreakIsAdded", "[Other]\nz=1", "Option", "Dict", "a.txt",
     "[Other]\nz=1\n[Option]\nDict=a.txt\n"},
    {"NewSectionAfterAFinalCr", "[Other]\rz=1\r", "Option", "Dict", "a.txt",
     "[Other]\rz=1\r[Option]\rDict=a.txt\r"},
    {"NewSectionInAnEmptyFile", "", "Option", "Dict", "a.txt", "[Option]\r\nDict=a.txt\r\n"},
    {"EmptyValueWrittenAsKeyEquals", "[Option]\r\nDict=old\r\n", "Option", "Dict", "",
     "[Option]\r\nDict=\r\n"},
    {"NewNamesAreWrittenTrimmed", "", " Option ", "\tDict ", "a.txt", "[Option]\r\nDict=a.txt\r\n"},
    {"DuplicateSectionUpdatesTheFirst", "[Option]\r\nDict=a\r\n[option]\r\nDict=b\r\n", "Option",
     "Dict", "c", "[Option]\r\nDict=c\r\n[option]\r\nDict=b\r\n"},
    {"NewKeyGoesIntoTheFirstOfDuplicateSections", "[Option]\r\nx=1\r\n[Option]\r\ny=2\r\n",
     "Option", "Dict", "c", "[Option]\r\nx=1\r\nDict=c\r\n[Option]\r\ny=2\r\n"},
    {"DuplicateKeyUpdatesTheFirst", "[Option]\r\nDict=a\r\nDict=b\r\n", "Option", "Dict", "c",
     "[Option]\r\nDict=c\r\nDict=b\r\n"},
    {"ByteOrderMarkIsReadPastAndKept", "\xef\xbb\xbf[Option]\r\nDict=a\r\n", "Option", "Dict", "b",
     "\xef\xbb\xbf[Option]\r\nDict=b\r\n"},
    {"ByteOrderMarkKeptWhenTheSectionIsNew", "\xef\xbb\xbf; mine\n", "Option", "Dict", "b",
     "\xef\xbb\xbf; mine\n[Option]\nDict=b\n"},
    {"ByteOrderMarkAloneStartsAnEmptyFile", "\xef\xbb\xbf", "Option", "Dict", "b",
     "\xef\xbb\xbf[Option]\r\nDict=b\r\n"},
    {"LfFileGetsLfLines", "[Option]\nDict=a\n[Other]\nz=1\n", "Option", "Background", "bg",
     "[Option]\nDict=a\nBackground=bg\n[Other]\nz=1\n"},
    {"NewSectionInAnLfFileEndsInLf", "; mine\n", "Option", "Dict", "a",
     "; mine\n[Option]\nDict=a\n"},
    {"NonAsciiValueWrittenAsGiven", "[Option]\r\nDict=a\r\n", "Option", "Dict",
     "/home/\xe5\x90\x8d\xe5\x8d\x95.txt",
     "[Option]\r\nDict=/home/\xe5\x90\x8d\xe5\x8d\x95.txt\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Bytes, IniWriteTest, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteBytes, ValueIsWrittenAsGivenEvenWhereReadingTrimsIt) {
  // The writer puts the value after the equals sign untouched, blanks and quotes included; the
  // reader then trims and unquotes it, so " \"a\" " comes back as a.
  const std::string written = WriteProfileStringTo("", "Option", "Dict", " \"a\" ");
  EXPECT_EQ(written, "[Option]\r\nDict= \"a\" \r\n");
  EXPECT_EQ(ReadProfileStringFrom(written, "Option", "Dict"), "a");
}

// Names or values that would not read back as the one line written.
struct RefusedCase {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
};

// A CR or LF would start a new line, and "a.txt\r\n[Other]" would even open another section. "]"
// ends a section name early and "=" ends a key early. A key that starts with ";" or "[" would turn
// its line into a comment or a header, and " ;Dict" shows that a blank before it does not help.
// The file test further down runs the same table.
const RefusedCase kRefusedCases[] = {
    {"CrInValue", "Option", "Dict", "a\rb"},
    {"LfInValue", "Option", "Dict", "a\nb"},
    {"CrLfInValue", "Option", "Dict", "a.txt\r\n[Other]"},
    {"LfInKey", "Option", "Di\nct", "a"},
    {"CrInSection", "Opt\rion", "Dict", "a"},
    {"BracketInSection", "Opt]ion", "Dict", "a"},
    {"EqualsInKey", "Option", "Di=ct", "a"},
    {"KeyThatWouldBeAComment", "Option", " ;Dict", "a"},
    {"KeyThatWouldBeAHeader", "Option", "[Dict", "a"},
};

TEST(IniWriteBytes, RefusesWhatWouldNotReadBack) {
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(WriteProfileStringTo("[Option]\r\nDict=x\r\n", c.section, c.key, c.value),
                 std::invalid_argument);
  }
}

// --- Whole sections --------------------------------------------------------------------------

TEST(IniSectionBytes, ReadsEveryKeyOfTheFirstOccurrenceInFileOrder) {
  // Asked for as "prizes", the section gives Prize2 before Prize1, as the file has them. The later
  // prize2 is dropped because names are compared without case and the first counts, the line
  // without "=" is skipped, and "=empty name" is a key with an empty name. The second [PRIZES] is
  // not read, so Prize4 is absent.
  const std::string file =
      "[Prizes]\r\n; the plan\r\n Prize2 = \"b\" \r\nPrize1=a\r\nprize2=repeated\r\n"
      "no key here\r\n\r\n=empty name\r\n[Other]\r\nPrize3=c\r\n[PRIZES]\r\nPrize4=d\r\n";
  // The parentheres around the vector are needed: the preprocessor does not respect braces and
  // would split the macro's arguments at the commas inside them.
  EXPECT_EQ(ReadProfileSectionFrom(file, "prizes"),
            (std::vector<ProfileKeyValue>{{"Prize2", "b"}, {"Prize1", "a"}, {"", "empty name"}}));
  EXPECT_TRUE(ReadProfileSectionFrom(file, "Missing").empty());
  EXPECT_TRUE(ReadProfileSectionFrom("", "Prizes").empty());
  EXPECT_EQ(ReadProfileSectionFrom("\xef\xbb\xbf[Prizes]\nPrize1=a", "Prizes"),
            (std::vector<ProfileKeyValue>{{"Prize1", "a"}}));
}

struct SectionCase {
  const char* name;
  std::string before;
  std::vector<ProfileEntry> entries;
  std::string after;
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class IniReplaceSectionTest : public testing::TestWithParam<SectionCase> {};

TEST_P(IniReplaceSectionTest, ReplacesOnlyTheSectionsKeys) {
  const SectionCase& c = GetParam();
  const std::string written = ReplaceProfileSectionIn(c.before, "Prizes", c.entries);
  EXPECT_EQ(written, c.after);
  std::vector<ProfileKeyValue> expected;
  // The entries are expected back in the order given, not just as a set.
  for (const ProfileEntry& entry : c.entries)
    expected.push_back({std::string(entry.Key), std::string(entry.Value)});
  EXPECT_EQ(ReadProfileSectionFrom(written, "Prizes"), expected);
}

// The new lines go where the first key line stood, or after the header if there was none, and the
// old key lines go away. Comments, blank lines and lines without "=" stay, so "; between" ends up
// below the new keys. An empty list empties an existing section but keeps its header, and does not
// add a missing one. In the blank line case the first key line ends in a lone CR; kept before the
// LF that follows, it would make one CR LF and swallow the blank line, so the new line ends in CR
// LF.
const SectionCase kSectionCases[] = {
    {"AShorterPlanLeavesNoStaleKeys",
     "[Option]\r\nPrize=a\r\n[Prizes]\r\nPrize1=a|1|1\r\nPrize2=b|1|1\r\nPrize3=c|1|1\r\n"
     "Prize4=d|1|1\r\nPrize5=e|1|1\r\n[Other]\r\nx=1\r\n",
     {{"Prize1", "e|1|1"}, {"Prize2", "d|1|1"}},
     "[Option]\r\nPrize=a\r\n[Prizes]\r\nPrize1=e|1|1\r\nPrize2=d|1|1\r\n[Other]\r\nx=1\r\n"},
    {"ALongerPlanGrowsInPlace",
     "[Prizes]\nPrize1=a|1|1\n[Other]\nx=1\n",
     {{"Prize1", "a|1|1"}, {"Prize2", "b|2|2"}},
     "[Prizes]\nPrize1=a|1|1\nPrize2=b|2|2\n[Other]\nx=1\n"},
    {"CommentsAndOddLinesOfTheSectionStay",
     "[Prizes]\r\n; top\r\nPrize1=a|1|1\r\n; between\r\nPrize2=b|1|1\r\nstray line\r\n\r\n"
     "[Other]\r\n",
     {{"Prize1", "z|1|1"}},
     "[Prizes]\r\n; top\r\nPrize1=z|1|1\r\n; between\r\nstray line\r\n\r\n[Other]\r\n"},
    {"AnEmptyPlanLeavesAnEmptySection",
     "[Prizes]\r\nPrize1=a|1|1\r\n[Other]\r\nx=1\r\n",
     {},
     "[Prizes]\r\n[Other]\r\nx=1\r\n"},
    {"AnEmptyPlanAddsNoSection", "[Option]\r\nDict=\r\n", {}, "[Option]\r\nDict=\r\n"},
    {"AMissingSectionIsAppended",
     "[Option]\nDict=",
     {{"Prize1", "a|1|1"}},
     "[Option]\nDict=\n[Prizes]\nPrize1=a|1|1\n"},
    {"AnEmptyFileGetsCrLf", "", {{"Prize1", "a|1|1"}}, "[Prizes]\r\nPrize1=a|1|1\r\n"},
    {"AHeaderWithoutKeysGetsThemAfterIt",
     "[Prizes]\n; none yet\n",
     {{"Prize1", "a|1|1"}},
     "[Prizes]\nPrize1=a|1|1\n; none yet\n"},
    {"AHeaderAtTheEndWithoutLineBreak",
     "[Other]\rx=1\r[Prizes]",
     {{"Prize1", "a|1|1"}},
     "[Other]\rx=1\r[Prizes]\rPrize1=a|1|1\r"},
    {"ALastKeyWithoutLineBreak",
     "[Prizes]\r\nPrize1=a|1|1\r\nPrize2=b|1|1",
     {{"Prize1", "c|1|1"}},
     "[Prizes]\r\nPrize1=c|1|1\r\n"},
    {"NewLinesEndAsTheFirstKeyLineDid",
     "[Prizes]\nPrize1=a|1|1\r\nPrize2=b|1|1\n",
     {{"Prize1", "c|1|1"}, {"Prize2", "d|1|1"}},
     "[Prizes]\nPrize1=c|1|1\r\nPrize2=d|1|1\r\n"},
    {"ABlankLineAfterARemovedKeyStaysALine",
     "[Prizes]\rPrize1=a|1|1\rPrize2=b|1|1\r\n\n[X]\n",
     {{"Prize1", "c|1|1"}},
     "[Prizes]\rPrize1=c|1|1\r\n\n[X]\n"},
    {"OnlyTheFirstOccurrenceChanges",
     "[prizes]\r\nPrize1=a|1|1\r\n[Other]\r\n[Prizes]\r\nPrize1=old|1|1\r\n",
     {{"Prize1", "b|1|1"}},
     "[prizes]\r\nPrize1=b|1|1\r\n[Other]\r\n[Prizes]\r\nPrize1=old|1|1\r\n"},
    {"TheByteOrderMarkStays",
     "\xef\xbb\xbf[Prizes]\r\nPrize1=a|1|1\r\n",
     {{"Prize1", "b|1|1"}},
     "\xef\xbb\xbf[Prizes]\r\nPrize1=b|1|1\r\n"},
    {"KeysOfOtherSectionsAreNotTouched",
     "[Option]\r\nPrize1=keep\r\n[Prizes]\r\nPrize1=a|1|1\r\n",
     {{"Prize1", "b|1|1"}},
     "[Option]\r\nPrize1=keep\r\n[Prizes]\r\nPrize1=b|1|1\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Bytes, IniReplaceSectionTest, testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniSectionBytes, RefusesWhatWouldNotReadBack) {
  // The last entry repeats a key in another case. Names are compared without case and the first
  // one counts, so the value "b" would be lost on reading.
  const std::vector<ProfileEntry> refused[] = {
      {{"Prize1", "a\r\n[Other]"}},
      {{"Pri=ze1", "a"}},
      {{"Prize1", "a"}, {"prize1", "b"}},  // a repeated key would not read back
  };
  for (const auto& entries : refused)
    EXPECT_THROW(ReplaceProfileSectionIn("[Prizes]\r\n", "Prizes", entries), std::invalid_argument);
  // The section's name is checked even when there are no entries and nothing would be written.
  EXPECT_THROW(ReplaceProfileSectionIn("", "Pri]zes", {}), std::invalid_argument);
}

// --- Files -------------------------------------------------------------------------------

#ifndef _WIN32
mode_t ModeOf(const fs::path& file) {
  // Zeroed at the start, so a failed stat gives mode 0 and not a leftover value. stat follows
  // links, so for a link this would be the mode of its target.
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  // Keeps the permission bits with setuid, setgid and sticky, and drops the file type, so the
  // result compares directly with a value such as 0640.
  return info.st_mode & 07777;
}
#endif

// Why a case has no Windows form.
constexpr char kNoSymbolicLinks[] =
    "MinGW's std::filesystem makes no symbolic links (Windows allows them only to an "
    "administrator or in developer mode)";
constexpr char kNoReadOnlyFolders[] =
    "Windows ignores a folder's read-only attribute: only an access list keeps a folder from "
    "being written";

std::vector<std::string> FolderListing(const fs::path& folder) {
  // The order in which a folder is iterated is unspecified, so the names are sorted before they
  // are compared with a fixed list.
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class IniFileTest : public testing::Test {
 protected:
  // The message the caller sees names the path exactly as the caller gave it.
  void ExpectWriteRefused(const fs::path& file, const char* section, const char* key,
                          const char* value) {
    // Only IniWriteError is accepted here. Any other exception leaves the helper and fails the
    // test, so an invalid_argument from the byte functions must not reach a caller who writes to a
    // file.
    try {
      WriteProfileString(file, section, key, value);
      ADD_FAILURE() << "write to " << file << " was not refused";
    } catch (const IniWriteError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + file.string());
    }
  }

  // Must stay declared before folder_: members are initialised in the order of their declaration,
  // and folder_ takes its path from this one.
  TempFolder temp_{"tovrani-ini"};
  const fs::path folder_ = temp_.Path();
};

TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty) {
  // Holds a readable Dict, so the path below it gives an empty value because a file cannot be a
  // folder, not because the key is missing.
  WriteBytes(folder_ / "blocker", "[Option]\r\nDict=x\r\n");
  const fs::path cases[] = {
      folder_ / "missing.ini",
      folder_,                              // a folder is no file
      folder_ / "blocker" / "Kelvara.ini",  // the parent is a file
      fs::path(),
  };
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(ReadProfileString(file, "Option", "Dict"), "");
  }
}

TEST_F(IniFileTest, ReadsAFile) {
  WriteBytes(folder_ / "Kelvara.ini", "[Option]\nDict = \"/data/list.txt\"\n");
  EXPECT_EQ(ReadProfileString(folder_ / "Kelvara.ini", "option", "DICT"), "/data/list.txt");
}

TEST_F(IniFileTest, FifoIsNeitherReadNorReplacedAndNothingBlocks) {
  // Opening a pipe without a writer normally waits for one, so a reader that opened it plainly
  // would make this test hang instead of fail.
  const PipeForTests fifo(folder_, "Kelvara.ini");
  ASSERT_TRUE(fifo.Made());
  EXPECT_EQ(ReadProfileString(fifo.Path(), "Option", "Dict"), "");
  ExpectWriteRefused(fifo.Path(), "Option", "Dict", "a");
#ifndef _WIN32
  // A rewrite that moves a new file over the old name would have left a regular file here.
  EXPECT_TRUE(fs::is_fifo(fifo.Path()));
#endif
}

TEST_F(IniFileTest, WriteKeepsEveryOtherByte) {
  const fs::path file = folder_ / "Kelvara.ini";
  // Mixes LF, CR LF and lone CR, repeats [Window], has blanks around "=" and no line end at the
  // end. Code that split the file into lines and joined them again with one kind of end would
  // change it.
  const std::string before =
      "; Tovrani\n\n[Window]\nLeft=10\n  Top = 20 \n\n[Option]\r\nDict=old.txt\r\n"
      "Background=bg.jpg\r\n; trailing remark\r\n[Window]\rWidth=1";
  WriteBytes(file, before);
  WriteProfileString(file, "Option", "Dict", "new.txt");
  EXPECT_EQ(ReadBytes(file),
            "; Tovrani\n\n[Window]\nLeft=10\n  Top = 20 \n\n[Option]\r\nDict=new.txt\r\n"
            "Background=bg.jpg\r\n; trailing remark\r\n[Window]\rWidth=1");
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
}

TEST_F(IniFileTest, ASectionIsReplacedInOneRewriteThatKeepsEveryOtherByte) {
  const fs::path file = folder_ / "Kelvara.ini";
  WriteBytes(file,
             "; mine\n[Option]\r\nDict=a.txt\r\n[Prizes]\r\nPrize1=a|1|1\r\nPrize2=b|1|1\r\n"
             "Prize3=c|1|1\r\n[Window]\rLeft=1");
  // Three keys become one. The [Window] header after them, with its lone CR, must move up without
  // change.
  ReplaceProfileSection(file, "Prizes", {{"Prize1", "c|3|1"}});
  EXPECT_EQ(ReadBytes(file),
            "; mine\n[Option]\r\nDict=a.txt\r\n[Prizes]\r\nPrize1=c|3|1\r\n[Window]\rLeft=1");
  EXPECT_EQ(ReadProfileSection(file, "Prizes"),
            (std::vector<ProfileKeyValue>{{"Prize1", "c|3|1"}}));
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
}

TEST_F(IniFileTest, AMissingFileGetsTheSectionAndAMissingOneReadsEmpty) {
  const fs::path file = folder_ / "Kelvara.ini";
  EXPECT_TRUE(ReadProfileSection(file, "Prizes").empty());
  // The file does not exist yet: the write creates it, and with no line end to copy it uses CR LF.
  ReplaceProfileSection(file, "Prizes", {{"Prize1", "a|1|1"}, {"Prize2", "b|1|1"}});
  EXPECT_EQ(ReadBytes(file), "[Prizes]\r\nPrize1=a|1|1\r\nPrize2=b|1|1\r\n");
}

TEST_F(IniFileTest, ARefusedSectionLeavesTheFileAsItWas) {
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Prizes]\r\nPrize1=a|1|1\r\n";
  WriteBytes(file, before);
  try {
    // The first entry alone would be fine. The second must stop the write before the file is
    // touched, so that half a plan is not left behind.
    ReplaceProfileSection(file, "Prizes", {{"Prize1", "b|1|1"}, {"Prize2", "two\nlines"}});
    ADD_FAILURE() << "the write was not refused";
  } catch (const IniWriteError& error) {
    // What the byte functions report as invalid_argument arrives here as a write error with
    // EINVAL.
    EXPECT_EQ(error.Errno(), EINVAL);
  }
  EXPECT_EQ(ReadBytes(file), before);
  SetReadOnly(file, true);
  try {
    // The list is valid, even empty, so the refusal comes from the file's read-only state.
    ReplaceProfileSection(file, "Prizes", {});
    ADD_FAILURE() << "the write was not refused";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.Errno(), EACCES);
  }
  EXPECT_EQ(ReadBytes(file), before);
  SetReadOnly(file, false);
}

TEST_F(IniFileTest, WriteCreatesAMissingFileWithTheUmaskMode) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no umask: a new file takes its folder's access list";
#else
  const fs::path file = folder_ / "Kelvara.ini";
  // With this mask a file created with mode 0666 ends up as 0666 & ~027 = 0640. The mask belongs
  // to the process and is put back right after the write.
  const mode_t saved = ::umask(027);
  WriteProfileString(file, "Option", "Dict", "");
  ::umask(saved);
  EXPECT_EQ(ReadBytes(file), "[Option]\r\nDict=\r\n");
  EXPECT_EQ(ModeOf(file), 0640u);
#endif
}

#ifdef _WIN32
// ReplaceFileW gives the new file the old one's attributes, as fchmod gives the mode bits.
TEST_F(IniFileTest, RewriteKeepsTheFileAttributes) {
  const fs::path file = folder_ / "Kelvara.ini";
  WriteBytes(file, "[Option]\r\nDict=a\r\n");
  // (Any write sets the archive attribute, so that one says nothing.)
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}, kKept}) {
    SCOPED_TRACE(attributes);
    // Sets the whole attribute set, so each round starts without those of the round before.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), attributes));
    WriteProfileString(file, "Option", "Dict", "b");
    // The mask leaves just the two attributes under test. Equality also shows that the one not set
    // in this round has not been added.
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & kKept, attributes);
  }
  EXPECT_EQ(ReadBytes(file), "[Option]\r\nDict=b\r\n");
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
}
#else
TEST_F(IniFileTest, RewriteKeepsThePermissionBits) {
  const fs::path file = folder_ / "Kelvara.ini";
  WriteBytes(file, "[Option]\r\nDict=a\r\n");
  // Three different modes, so a rewrite that gave the new file one fixed mode could not pass them
  // all.
  for (mode_t mode : {0604u, 0640u, 0600u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    WriteProfileString(file, "Option", "Dict", "b");
    EXPECT_EQ(ModeOf(file), mode);
  }
  EXPECT_EQ(ReadBytes(file), "[Option]\r\nDict=b\r\n");
}
#endif

TEST_F(IniFileTest, WriteThroughASymbolicLinkKeepsTheLink) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so the lines below the #endif are compiled on Windows but
  // not run.
  GTEST_SKIP() << kNoSymbolicLinks;
#endif
  fs::create_directory(folder_ / "real");
  // The target lies in another folder than the link. A rewrite that moved its new file over the
  // link's own name would leave a regular file there and the target unchanged.
  const fs::path target = folder_ / "real" / "settings.ini";
  const fs::path link = folder_ / "Kelvara.ini";
  WriteBytes(target, "[Option]\r\nDict=a\r\n");
  fs::create_symlink(target, link);
  WriteProfileString(link, "Option", "Dict", "b");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[Option]\r\nDict=b\r\n");
}

TEST_F(IniFileTest, LineBreakOrBadNameIsRefusedAndTheFileLeftAlone) {
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Option]\nDict=keep.txt\n";
  WriteBytes(file, before);
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.name);
    // The byte functions throw invalid_argument for these cases; through a file the same refusal
    // must arrive as an IniWriteError that names the path. The bytes are compared after each case,
    // so a damaging one is named by its trace.
    ExpectWriteRefused(file, c.section, c.key, c.value);
    EXPECT_EQ(ReadBytes(file), before);
  }
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
}

TEST_F(IniFileTest, WriteTheSystemRefusesThrowsWithThePathAsGiven) {
  WriteBytes(folder_ / "plain", "not a folder");
  fs::create_directory(folder_ / "Kelvara.ini");
  struct Case {
    const char* name;
    fs::path file;
  };
  // The oddly spelled path must come back in the message with its "//" and "/./", not tidied up.
  // The path ending in a slash names no file.
  const Case cases[] = {
      {"ParentIsARegularFile", folder_ / "plain" / "Kelvara.ini"},
      {"ParentSpelledOddly", fs::path(folder_.string() + "//plain/./Kelvara.ini")},
      {"PathIsAFolder", folder_ / "Kelvara.ini"},
      {"PathEndsInASlash", fs::path(folder_.string() + "/sub/")},
      {"FolderIsMissing", folder_ / "missing" / "Kelvara.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectWriteRefused(c.file, "Option", "Dict", "a");
  }
  EXPECT_EQ(ReadBytes(folder_ / "plain"), "not a folder");
  EXPECT_TRUE(fs::is_directory(folder_ / "Kelvara.ini"));
  // The listing also shows that the refused writes did not create the folders "sub" or "missing"
  // on the way.
  EXPECT_EQ(FolderListing(folder_), (std::vector<std::string>{"Kelvara.ini", "plain"}));
}

// A file size limit makes write() fail the way a full disk does.
TEST_F(IniFileTest, FailedWriteLeavesTheOriginalAndNoTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit per process to fail a write as a full disk does";
#else
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Option]\r\nDict=a\r\n";
  WriteBytes(file, before);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
  // without special rights.
  rlimit tight = saved;
  tight.rlim_cur = 64;
  // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets
  // write() fail with an error instead, so the signal is set before the limit.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The old file has 18 bytes and the new text would have 217, well over the limit of 64.
  ExpectWriteRefused(file, "Option", "Dict", std::string(200, 'x').c_str());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
#endif
}

TEST_F(IniFileTest, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << kNoReadOnlyFolders;
#else
  // Root is not held back by a folder's mode, so the in-place path would not be taken.
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path file = folder_ / "Kelvara.ini";
  WriteBytes(file, "[Option]\r\nDict=a much longer value than the new one\r\nBackground=x\r\n");
  // Without write permission on the folder no temporary file can be made beside the old one, so
  // the file itself has to be rewritten.
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  WriteProfileStrings(file, "Option", {{"Dict", "b"}, {"Background", ""}});
  // Put back before the checks; the folder's entries cannot be removed while it is read-only.
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  // The new text, 31 bytes, is shorter than the old. If the file were not cut to its new length,
  // the tail of the old text would follow it.
  EXPECT_EQ(ReadBytes(file), "[Option]\r\nDict=b\r\nBackground=\r\n");
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
#endif
}

// The in-place rewrite grows the file before it writes: a full disk (here a file size limit,
// which fails the same way) stops it before any byte has changed.
TEST_F(IniFileTest, InPlaceRewriteThatCannotGrowLeavesTheFileAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << kNoReadOnlyFolders;
#else
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Option]\r\nDict=a\r\nBackground=b\r\n";
  WriteBytes(file, before);
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  // The old file has 32 bytes and fits; the new text would have 231 and does not, so growing the
  // file is the step that fails.
  tight.rlim_cur = 64;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  try {
    WriteProfileString(file, "Option", "Dict", std::string(200, 'x'));
    ADD_FAILURE() << "the write was not refused";
  } catch (const IniWriteError& error) {
    // EFBIG is the error for a broken size limit; it must reach the caller as it is, which shows
    // that the write failed for this reason and not for the folder's mode.
    EXPECT_EQ(error.Errno(), EFBIG);
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  EXPECT_EQ(ReadBytes(file), before);
#endif
}

// A write that fails part-way (a failing drive) puts the old bytes back: never a new head on
// an old tail, whether the new text is longer or shorter.
TEST_F(IniFileTest, InPlaceRewriteThatFailsPartWayPutsTheOldBytesBack) {
#ifdef _WIN32
  GTEST_SKIP() << kNoReadOnlyFolders;
#else
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Option]\r\nDict=a middling value\r\nBackground=b\r\n";
  // The old file has 47 bytes; with these values the new text has 36 or 85. Putting the old bytes
  // back therefore has to restore the length as well, whichever way the rewrite changed it.
  const char* values[] = {"short", "a value much longer than the one that was there before"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    WriteBytes(file, before);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    // Set for each value just before the write it is meant for. It is spent by that write: the
    // second one below goes through without any reset.
    FailNextWriteForTests(20, EIO);
    try {
      WriteProfileString(file, "Option", "Dict", value);
      ADD_FAILURE() << "the write was not refused";
    } catch (const IniWriteError& error) {
      EXPECT_EQ(error.Errno(), EIO);
    }
    EXPECT_EQ(ReadBytes(file), before);
    WriteProfileString(file, "Option", "Dict", value);  // and once the drive works again
    // The second write has run by now, still with the folder read-only, so it too was made in
    // place.
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    EXPECT_EQ(ReadProfileString(file, "Option", "Dict"), value);
    EXPECT_EQ(ReadProfileString(file, "Option", "Background"), "b");
    EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
  }
#endif
}

#ifdef _WIN32
// ReplaceFileW made to fail as Windows can: with 1176 the old file is gone and with 1177 it
// is at the backup name, and the new settings are only in the temporary file, which goes
// into place; should that fail too, the old settings go back under their name if they can,
// and otherwise the temporary file is kept, as it is the only copy. Any other failure
// leaves the old file. Nothing else (the backup above all) is left in the folder.
namespace replace_for_tests {

// Takes the place of ReplaceFileW and has its first three parameters: the old file, the new one
// and the backup name. The new file stays at its temporary name, so the writer can still move it
// into place.
int GoneWith1176(const wchar_t* replaced, const wchar_t*, const wchar_t*) {
  ::DeleteFileW(replaced);
  ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  // 0 is FALSE, which is how ReplaceFileW reports failure. The error code is set after the file
  // calls, as those could overwrite it.
  return 0;
}

// Here the old settings still exist, at the backup name. Once the new file is in place the writer
// has to delete that backup, as the test allows nothing else in the folder.
int MovedAwayWith1177(const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
  ::MoveFileW(replaced, backup);
  ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return 0;
}

// Gone, and a folder took the name, so that the temporary file cannot be moved there.
int GoneAndBlocked(const wchar_t* replaced, const wchar_t*, const wchar_t*) {
  ::DeleteFileW(replaced);
  ::CreateDirectoryW(replaced, nullptr);
  ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return 0;
}

// Moved to the backup, and the temporary file taken away (as a virus scanner may), so that
// there is nothing to move into place.
int MovedAwayAndTemporaryGone(const wchar_t* replaced, const wchar_t* replacement,
                              const wchar_t* backup) {
  ::DeleteFileW(replacement);
  // With the temporary file gone, the move into place must fail, and the writer has to bring the
  // old file back from the backup name.
  return MovedAwayWith1177(replaced, replacement, backup);
}

// Touches no file, so what counts is how the code is reported: a sharing violation becomes EBUSY,
// as another program has the file open.
int OpenInAnotherProgram(const wchar_t*, const wchar_t*, const wchar_t*) {
  ::SetLastError(ERROR_SHARING_VIOLATION);
  return 0;
}

// Also leaves the files as they are, and is expected as EBUSY too.
int NotRemovable(const wchar_t*, const wchar_t*, const wchar_t*) {
  ::SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
  return 0;
}

// This code tells the user nothing about the file, so the general EIO is expected.
int WithoutAReason(const wchar_t*, const wchar_t*, const wchar_t*) {
  ::SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ReplaceFileW itself, which leaves the old file at the backup name when it succeeds.
int Succeeds(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
  // The flag lets the replacement go on when attributes or access rights of the old file cannot be
  // carried over. The backup name is passed on, so the success case also checks that the writer
  // removes the backup.
  return ::ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr);
}

}  // namespace replace_for_tests

TEST_F(IniFileTest, AFailedReplaceNeverDeletesTheOnlyCopy) {
  const std::string before = "[Option]\r\nDict=a\r\n";
  const std::string after = "[Option]\r\nDict=b\r\n";
  struct Case {
    const char* Name;
    ReplaceFileCall Replace;
    int Errno;            // 0: the write succeeds
    std::string InPlace;  // what the file holds then ("" for a folder)
    bool TemporaryStays;  // a file with the new settings is left beside it
  } cases[] = {
      {"success", replace_for_tests::Succeeds, 0, after, false},
      {"1176", replace_for_tests::GoneWith1176, 0, after, false},
      {"1177", replace_for_tests::MovedAwayWith1177, 0, after, false},
      {"1176 and the move fails", replace_for_tests::GoneAndBlocked, EACCES, "", true},
      {"1177 and the move fails", replace_for_tests::MovedAwayAndTemporaryGone, ENOENT, before,
       false},
      {"sharing violation", replace_for_tests::OpenInAnotherProgram, EBUSY, before, false},
      {"the old file cannot be removed", replace_for_tests::NotRemovable, EBUSY, before, false},
      {"a failure without a reason of its own", replace_for_tests::WithoutAReason, EIO, before,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case has a folder of its own, because one of them leaves a folder under the file's name
    // and a temporary file beside it.
    const TempFolder caseFolder("tovrani-replace");
    const fs::path file = caseFolder.Path() / "Kelvara.ini";
    WriteBytes(file, before);
    const ReplaceFileCall previous = SetReplaceFileCallForTests(c.Replace);
    // Stays 0 if nothing is thrown, which is what the table expects for a write that succeeds.
    // 1176 and 1177 count as success when the temporary file could be moved into place.
    int error = 0;
    try {
      WriteProfileString(file, "Option", "Dict", "b");
    } catch (const IniWriteError& e) {
      error = e.Errno();
    }
    // The call is shared by the whole process; left in place, it would also break the writes of
    // later tests.
    SetReplaceFileCallForTests(previous);
    EXPECT_EQ(error, c.Errno);
    if (c.InPlace.empty())
      EXPECT_TRUE(fs::is_directory(file));
    else
      EXPECT_EQ(ReadBytes(file), c.InPlace);
    std::vector<std::string> others;
    for (const auto& item : fs::directory_iterator(caseFolder.Path())) {
      // Compares contents and not names, since the test does not know the temporary file's name. A
      // forgotten backup would show up here with the old settings.
      if (item.path() != file) others.push_back(ReadBytes(item.path()));
    }
    EXPECT_EQ(others,
              c.TemporaryStays ? std::vector<std::string>{after} : std::vector<std::string>{});
  }
}
#endif

TEST_F(IniFileTest, ReadOnlyFileIsRefusedAndKeptByteForByte) {
  const fs::path file = folder_ / "Kelvara.ini";
  const std::string before = "[Option]\r\nDict=a\r\n";
  WriteBytes(file, before);
  // The folder stays writable, so on POSIX systems a new file could still be moved over this one.
  // The writer must look at the file's own permission to refuse.
  SetReadOnly(file, true);  // the read-only attribute on Windows
  try {
    WriteProfileString(file, "Option", "Dict", "b");
    ADD_FAILURE() << "the write was not refused";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.Errno(), EACCES);
    EXPECT_EQ(error.Path(), file);
  }
  EXPECT_EQ(ReadBytes(file), before);
#ifdef _WIN32
  EXPECT_TRUE(HasReadOnlyAttribute(file));
#else
  // Still 0444: the writer has not made the file writable to get its way.
  EXPECT_EQ(ModeOf(file), 0444u);
#endif
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"Kelvara.ini"});
}

TEST_F(IniFileTest, ADanglingLinkGetsItsTargetAndStaysALink) {
#ifdef _WIN32
  GTEST_SKIP() << kNoSymbolicLinks;
#endif
  // The folder has to be there beforehand, since a write does not create missing folders.
  fs::create_directory(folder_ / "real");
  const fs::path target = folder_ / "real" / "settings.ini";
  const fs::path link = folder_ / "Kelvara.ini";
  // A relative target counts from the link's own folder, not from the working folder, so the new
  // file must appear at real/settings.ini below folder_.
  fs::create_symlink("real/settings.ini", link);  // relative, and nothing there yet
  WriteProfileStrings(link, "Option", {{"Dict", "a"}, {"Background", "b"}});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[Option]\r\nDict=a\r\nBackground=b\r\n");
  EXPECT_EQ(ReadProfileString(link, "Option", "Background"), "b");
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
  if (!UnreadableForTests::Works()) GTEST_SKIP() << "root reads any file";
  const fs::path file = folder_ / "Kelvara.ini";
  WriteBytes(file, "[Other]\r\nkeep=1\r\n");
  {
    // The inner block ends the lock before the file is read again for the comparison.
    const UnreadableForTests lock(file);
    EXPECT_EQ(ReadProfileString(file, "Other", "keep"), "");
    // The read above gives an empty value, just as an empty file would. A write that took the file
    // for empty would drop keep=1, so it must refuse.
    ExpectWriteRefused(file, "Option", "Dict", "b");
  }
  EXPECT_EQ(ReadBytes(file), "[Other]\r\nkeep=1\r\n");
}

}  // namespace
}  // namespace tovrani
