// BuildView: from a parsed PAR entry to a View; see render.h.
//
// The keys the PAR reader does not know itself arrive as text in
// otherKeys. Each is looked up in one table: keys that change the pixels
// are read into the view, keys that FRACTINT would draw differently in a
// way this renderer does not reproduce are refused, and every other key is
// reported once as ignored.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "palette/palette.h"
#include "render/corners.h"
#include "render/escape_types.h"
#include "render/formula_source.h"
#include "render/render.h"
#include "render/symmetry.h"
#include "textio/search_path.h"

namespace zr::render {
namespace {

enum class KeyAction {
  kInside,
  kOutside,
  kLogMap,
  kFloat,
  kReset,
  kAccepted,  // every pixel is computed anyway (passes=, periodicity=)
  kSymmetry,
  kMathTolerance,
  kIgnored,         // no effect on the picture at the size asked for: listed
  kIgnoredWhenOff,  // listed with a value that switches it off, else refused
  kFormulaFile,  // formulafile=, formulaname=, function=: read for type=formula
  kFormulaName,
  kFunction,
  kBailoutTest,
  kBiomorph,
  kProximity,
  kPeriodicity,
  kDecomp,
  kRanges,
  kPotential,
  kDistest,
  kRefused,  // changes the picture in a way not drawn here
};

struct KeyRule {
  std::string_view name;
  KeyAction action;
  // For refused keys: values that leave the picture as without the key.
  std::string_view harmlessValues = {};
};

// One row per key that matters to the picture, or that a reader might take
// to matter. Refused keys list the values that switch their feature off,
// separated by blanks. A key that is in no row is listed as ignored.
constexpr KeyRule kKeyRules[] = {
    {"inside", KeyAction::kInside},
    {"outside", KeyAction::kOutside},
    {"logmap", KeyAction::kLogMap},
    {"float", KeyAction::kFloat},
    {"reset", KeyAction::kReset},
    {"periodicity", KeyAction::kPeriodicity},
    {"passes", KeyAction::kAccepted},
    {"symmetry", KeyAction::kSymmetry},
    {"formulafile", KeyAction::kFormulaFile},
    {"formulaname", KeyAction::kFormulaName},
    {"function", KeyAction::kFunction},
    {"decomp", KeyAction::kDecomp},
    {"biomorph", KeyAction::kBiomorph},
    {"proximity", KeyAction::kProximity},
    {"distest", KeyAction::kDistest},
    {"olddemmcolors", KeyAction::kRefused, "no n"},
    {"potential", KeyAction::kPotential},
    {"initorbit", KeyAction::kRefused},
    {"invert", KeyAction::kRefused, "0 0/0/0"},
    {"finattract", KeyAction::kRefused, "no n"},
    {"bailoutest", KeyAction::kBailoutTest},
    {"nobof", KeyAction::kRefused, "no n"},
    {"ranges", KeyAction::kRanges},
    {"3d", KeyAction::kIgnoredWhenOff, "no n"},
    {"sphere", KeyAction::kRefused, "no n"},
    {"stereo", KeyAction::kRefused, "0"},
    {"bfdigits", KeyAction::kRefused, "0"},
    {"aspectdrift", KeyAction::kRefused, "0.02"},
    {"mathtolerance", KeyAction::kMathTolerance},
    // The window FRACTINT shows the picture in, how fast and where it draws
    // orbits, its sounds and a comment: the picture of a given size is the
    // same with any of them.
    {"viewwindows", KeyAction::kIgnored},
    {"orbitdelay", KeyAction::kIgnored},
    {"screencoords", KeyAction::kIgnored},
    {"orbitcorners", KeyAction::kIgnored},
    {"orbitdrawmode", KeyAction::kIgnored},
    {"sound", KeyAction::kIgnored},
    {"comment", KeyAction::kIgnored},
};

// FRACTINT's tolerance of the floating-point steps before it turns to
// arbitrary precision; BeyondDoublePrecision applies this default.
constexpr double kDefaultMathTolerance = 0.05;

// Sizes of FRACTINT's standard 256-colour video keys.
struct VideoMode {
  std::string_view key;
  int width;
  int height;
};
constexpr VideoMode kVideoModes[] = {
    {"F3", 320, 200},  {"SF4", 640, 400},  {"SF5", 640, 480},
    {"SF6", 800, 600}, {"SF7", 1024, 768},
};
// Video keys of 16-colour modes, whose colour indices follow other rules.
constexpr std::string_view kSixteenColourModes[] = {"F2", "F4"};

constexpr int kDefaultWidth = 320;
constexpr std::uint8_t kUnsetGrey = 40;
constexpr int kDefaultHeight = 200;
constexpr double kMaxBailout = 2100000000.0;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool HasWord(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    if (words.substr(0, blank) == word) return true;
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return false;
}

// A whole decimal number with an optional sign.
bool ParseWhole(std::string_view text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  value = std::strtoll(std::string(text).c_str(), nullptr, 10);
  return true;
}

// A decimal number, truncated toward zero (logmap=20.5 is 20).
bool ParseTruncated(std::string_view text, long long& value) {
  if (text.empty() || text.size() > 40) return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno != 0 || !(std::fabs(v) < 1e15))
    return false;
  value = static_cast<long long>(v);
  return true;
}

class Builder {
 public:
  Builder(const ParEntry& entry, const ViewSource& source,
          const BuildOptions& options, View& view, BuildReport& report,
          std::string& error)
      : entry_(entry),
        source_(source),
        options_(options),
        view_(view),
        report_(report),
        error_(error) {}

  bool Run() {
    view_ = View{};
    view_.name = entry_.name.Str();
    return Type() && Corners() && Numbers() && OtherKeys() && PerStep() &&
           Size() && Colours() && Depth() && Formula() && DeclaredSymmetry();
  }

 private:
  bool Fail(const std::string& what) {
    error_ = view_.name + ": " + what;
    return false;
  }

  bool Type() {
    const std::string type = Lower(entry_.type.View());
    if (type == "mandel") {
      view_.type = FractalType::kMandel;
    } else if (type == "julia") {
      view_.type = FractalType::kJulia;
    } else if (type == "formula") {
      view_.type = FractalType::kFormula;
    } else if ((view_.builtIn = FindBuiltInType(type)) != nullptr) {
      view_.type = FractalType::kBuiltIn;
    } else {
      std::string drawn = "mandel, julia, formula";
      for (std::string_view name : BuiltInTypeNames())
        drawn += ", " + std::string(name);
      return Fail("type=" + type + " is not supported (" + drawn + " are)");
    }
    return true;
  }

  bool Corners() {
    if (!entry_.cornersGiven && view_.type == FractalType::kBuiltIn) {
      const double* c = view_.builtIn->corners;
      view_.xMin = view_.x3rd = c[0];
      view_.xMax = c[1];
      view_.yMin = view_.y3rd = c[2];
      view_.yMax = c[3];
      return true;
    }
    if (!entry_.cornersGiven && view_.type != FractalType::kMandel) {
      view_.xMin = view_.x3rd = -2.0;
      view_.xMax = 2.0;
      view_.yMin = view_.y3rd = -1.5;
      view_.yMax = 1.5;
      return true;
    }
    view_.xMin = entry_.xMin;
    view_.xMax = entry_.xMax;
    view_.yMin = entry_.yMin;
    view_.yMax = entry_.yMax;
    view_.x3rd = entry_.hasThirdCorner ? entry_.x3rd : entry_.xMin;
    view_.y3rd = entry_.hasThirdCorner ? entry_.y3rd : entry_.yMin;
    if (entry_.centreMagItems.size() >= 3) {
      const long double named =
          std::strtold(entry_.centreMagItems[2].c_str(), nullptr);
      if (std::isfinite(named)) view_.namedMagnification = std::fabs(named);
    }
    const double all[] = {view_.xMin, view_.xMax, view_.yMin,
                          view_.yMax, view_.x3rd, view_.y3rd};
    for (double v : all) {
      if (!std::isfinite(v)) return Fail("corners must be finite numbers");
    }
    return true;
  }

  bool Numbers() {
    if (entry_.paramsGiven) {
      std::copy(std::begin(entry_.params), std::end(entry_.params),
                std::begin(view_.params));
    } else if (view_.type == FractalType::kJulia) {
      view_.params[0] = 0.3;
      view_.params[1] = 0.6;
    } else if (view_.type == FractalType::kBuiltIn) {
      std::copy(std::begin(view_.builtIn->params),
                std::end(view_.builtIn->params), std::begin(view_.params));
    }
    for (double p : view_.params) {
      if (!std::isfinite(p)) return Fail("params must be finite numbers");
    }
    if (view_.type == FractalType::kBuiltIn &&
        view_.builtIn->step == TypeStep::kComplexBasin &&
        std::all_of(view_.params, view_.params + 4,
                    [](double p) { return p == 0.0; })) {
      // FRACTINT colours these basins by a division by zero.
      return Fail("type=complexbasin with params=0/0/0/0 is not supported");
    }
    if (entry_.maxIter < 2)
      return Fail("maxiter=" + std::to_string(entry_.maxIter) + " is below 2");
    view_.maxIterations = entry_.maxIter;
    const double bailout = std::trunc(entry_.bailout);
    if (!(bailout >= 0 && bailout <= kMaxBailout)) {
      return Fail("bailout must lie within 1 .. 2100000000");
    }
    view_.bailout = bailout == 0 ? 4.0 : bailout;
    return true;
  }

  bool OtherKeys() {
    std::string_view rest = entry_.otherKeys.View();
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      const std::string_view item = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view{}
                                             : rest.substr(blank + 1);
      if (item.empty()) continue;
      const std::size_t equals = item.find('=');
      const std::string key = Lower(item.substr(0, equals));
      const bool hasValue = equals != std::string_view::npos;
      const std::string_view value =
          hasValue ? item.substr(equals + 1) : std::string_view{};
      if (!Key(key, hasValue, value)) return false;
    }
    return true;
  }

  bool Key(const std::string& key, bool hasValue, std::string_view rawValue) {
    const KeyRule* rule = nullptr;
    for (const KeyRule& r : kKeyRules) {
      if (r.name == key) rule = &r;
    }
    if (rule == nullptr || rule->action == KeyAction::kIgnored)
      return Ignore(key);
    const std::string value = Lower(rawValue);
    const std::string item = key + (hasValue ? "=" + value : "");
    switch (rule->action) {
      case KeyAction::kInside: return Inside(item, value);
      case KeyAction::kOutside: return Outside(item, value);
      case KeyAction::kLogMap: return LogMap(item, value);
      case KeyAction::kFloat:
        if (value == "y" || value == "yes" || value == "n" || value == "no")
          return true;
        return Fail(item + ": float= takes yes or no");
      case KeyAction::kReset: {
        if (!hasValue) {
          view_.release = 1730;
          return true;
        }
        long long release = 0;
        if (!ParseWhole(value, release) || release < 1 || release > 99999) {
          return Fail(item + ": reset= takes a release number");
        }
        view_.release = static_cast<int>(release);
        return true;
      }
      case KeyAction::kAccepted: return true;
      case KeyAction::kSymmetry: return Symmetry(item, value);
      case KeyAction::kMathTolerance: return MathTolerance(key, item, value);
      case KeyAction::kIgnored: return Ignore(key);
      case KeyAction::kIgnoredWhenOff:
        if (hasValue && HasWord(rule->harmlessValues, value))
          return Ignore(key);
        return Fail(item + " is not supported: the renderer does not draw " +
                    key);
      case KeyAction::kFormulaFile:
        formulaFile_ = std::string(rawValue);
        return true;
      case KeyAction::kFormulaName:
        formulaName_ = std::string(rawValue);
        return true;
      case KeyAction::kFunction:
        formula::ReadFunctionKey(value, view_.functions);
        return true;
      case KeyAction::kBailoutTest: return BailoutTestKey(item, value);
      case KeyAction::kBiomorph: {
        long long number = 0;
        if (!ParseWhole(value, number) || number < -1 || number > 32767) {
          return Fail(item + ": biomorph= takes a colour number (-1: off)");
        }
        view_.biomorph = static_cast<int>(number);
        return true;
      }
      case KeyAction::kProximity: {
        char* end = nullptr;
        const std::string copy(value);
        const double v = std::strtod(copy.c_str(), &end);
        if (copy.empty() || end != copy.c_str() + copy.size() ||
            !std::isfinite(v) || v == 0) {
          return Fail(item + ": proximity= takes a number other than 0");
        }
        view_.proximity = v;
        return true;
      }
      case KeyAction::kPeriodicity: return Periodicity(item, value);
      case KeyAction::kDecomp: return Decomp(item, value);
      case KeyAction::kRanges: return Ranges(item, value);
      case KeyAction::kPotential: return Potential(item, value);
      case KeyAction::kDistest: return Distest(item, value);
      case KeyAction::kRefused:
        if (hasValue && HasWord(rule->harmlessValues, value)) return true;
        return Fail(item + " is not supported: the renderer does not draw " +
                    key);
    }
    return true;
  }

  // Lists the key once, in the order the keys first came.
  bool Ignore(const std::string& key) {
    if (std::find(report_.ignoredKeys.begin(), report_.ignoredKeys.end(),
                  key) == report_.ignoredKeys.end()) {
      report_.ignoredKeys.push_back(key);
    }
    return true;
  }

  // The first tolerance is FRACTINT's integer math, which this renderer
  // does not use. The second decides how soon a floating-point view turns to
  // arbitrary precision: at or above the default it turns no sooner than
  // here, where a view past the default is refused as too deep, so the
  // picture drawn is FRACTINT's; a smaller one would have FRACTINT compute
  // in arbitrary precision views that are drawn here in double.
  bool MathTolerance(const std::string& key, const std::string& item,
                     const std::string& value) {
    const std::size_t slash = value.find('/');
    double tolerance = kDefaultMathTolerance;
    if (slash != std::string::npos && slash + 1 < value.size()) {
      const std::string second =
          value.substr(slash + 1, value.find('/', slash + 1) - slash - 1);
      char* end = nullptr;
      tolerance = std::strtod(second.c_str(), &end);
      if (second.empty() || end != second.c_str() + second.size()) {
        return Fail(item + ": not a mathtolerance= value");
      }
    }
    if (!(tolerance >= kDefaultMathTolerance)) {
      return Fail(
          item +
          " is not supported: with a floating-point tolerance below 0.05 "
          "FRACTINT turns to arbitrary precision sooner than this renderer");
    }
    return Ignore(key);
  }

  // FRACTINT's reading: no (or 0) turns the check off, yes is 1, show is
  // -1, another number is the closeness exponent, kept within 255.
  bool Periodicity(const std::string& item, const std::string& value) {
    long long number = 0;
    if (value.empty() || value[0] == 'y') {
      view_.periodicity = 1;
    } else if (value[0] == 'n') {
      view_.periodicity = 0;
    } else if (value[0] == 's') {
      view_.periodicity = -1;
    } else if (ParseWhole(value, number)) {
      view_.periodicity =
          static_cast<int>(std::clamp<long long>(number, -255, 255));
    } else {
      return Fail(item + ": periodicity= takes yes, no, show or a number");
    }
    return true;
  }

  // Whole numbers separated by slashes, as FRACTINT takes them.
  static bool WholeList(std::string_view value, std::vector<long long>& out) {
    out.clear();
    while (true) {
      const std::size_t slash = value.find('/');
      long long number = 0;
      if (!ParseWhole(value.substr(0, slash), number)) return false;
      out.push_back(number);
      if (slash == std::string_view::npos) return true;
      value.remove_prefix(slash + 1);
    }
  }

  // decomp=N[/B]: the second value is the bailout, as in old releases.
  bool Decomp(const std::string& item, const std::string& value) {
    std::vector<long long> numbers;
    if (!WholeList(value, numbers) || numbers.size() > 2 ||
        std::llabs(numbers[0]) > 32767) {
      return Fail(item + ": decomp= takes a number of sectors and a bailout");
    }
    view_.decomp = static_cast<int>(numbers[0]);
    if (numbers.size() == 2) decompBailout_ = numbers[1];
    return true;
  }

  // potential=MAX/SLOPE/BAILOUT as FRACTINT reads it: the first and the
  // last whole numbers, the slope a real; MAX 0 switches it off. The 16-bit
  // form keeps the potential beside the picture, which is not drawn here.
  bool Potential(const std::string& item, const std::string& value) {
    const std::string bad = item +
                            ": potential= takes a colour from 0 to 255, a "
                            "slope and a bailout";
    std::vector<std::string_view> parts;
    std::string_view rest = value;
    while (true) {
      const std::size_t slash = rest.find('/');
      parts.push_back(rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    if (parts.size() == 4 && parts[3] == "16bit") {
      return Fail(item + " is not supported: the renderer does not draw " +
                  "potential= in its 16-bit form");
    }
    if (parts.size() > 3) return Fail(bad);
    long long max = 0;
    long long bailout = 0;
    double slope = 0.0;
    if (!ParseWhole(parts[0], max) || max < 0 || max > 255) return Fail(bad);
    if (parts.size() > 1) {
      const std::string copy(parts[1]);
      char* end = nullptr;
      slope = std::strtod(copy.c_str(), &end);
      if (copy.empty() || end != copy.c_str() + copy.size() ||
          !std::isfinite(slope)) {
        return Fail(bad);
      }
    }
    if (parts.size() > 2 && (!ParseWhole(parts[2], bailout) || bailout < 0 ||
                             bailout > kMaxBailout)) {
      return Fail(bad);
    }
    view_.potentialMax = static_cast<int>(max);
    view_.potentialSlope = slope;
    potentialBailout_ = bailout;
    return true;
  }

  // distest=N/WIDTH/XSIZE/YSIZE as FRACTINT reads it, whole numbers; N 0
  // switches it off, WIDTH is 71 unless given. The picture size it may
  // assume in place of the real one is not drawn here.
  bool Distest(const std::string& item, const std::string& value) {
    std::vector<long long> numbers;
    if (!WholeList(value, numbers) || numbers.size() > 4 ||
        std::llabs(numbers[0]) > 32767 ||
        (numbers.size() > 1 && std::llabs(numbers[1]) > 32767)) {
      return Fail(item + ": distest= takes whole numbers (N/WIDTH)");
    }
    if (numbers.size() > 3 && numbers[2] > 0 && numbers[3] > 0) {
      return Fail(item + " is not supported: the renderer does not draw " +
                  "distest= for another picture size");
    }
    view_.distest = static_cast<int>(numbers[0]);
    view_.distestWidth = numbers.size() > 1 ? static_cast<int>(numbers[1]) : 71;
    return true;
  }

  // ranges=: ascending limits, a negative value -W before a limit stripes
  // its range in bands W wide; FRACTINT's own checks and its 128 entries.
  bool Ranges(const std::string& item, const std::string& value) {
    std::vector<long long> numbers;
    const std::string bad =
        item + ": ranges= takes ascending limits (-W/L stripes up to L)";
    if (!WholeList(value, numbers)) return Fail(bad);
    std::vector<int> entries;
    long long previous = 0;
    for (std::size_t i = 0; i < numbers.size();) {
      long long limit = numbers[i++];
      if (limit < 0) {
        const long long width = -limit;
        if (width >= 16384 || i >= numbers.size()) return Fail(bad);
        entries.push_back(-1);
        entries.push_back(static_cast<int>(width));
        limit = numbers[i++];
      }
      if (limit < previous || limit > 2000000000) return Fail(bad);
      entries.push_back(static_cast<int>(limit));
      previous = limit;
    }
    if (previous == 0 || entries.size() > 128) return Fail(bad);
    view_.ranges = std::move(entries);
    return true;
  }

  // An empty inside= or outside= is colour 0 in FRACTINT, which reads a
  // missing number as 0, not the key's default.
  bool Inside(const std::string& item, const std::string& value) {
    long long number = 0;
    if (value.empty()) {
      view_.inside = InsideRule::kNumber;
      view_.insideColor = 0;
    } else if (value == "maxiter") {
      view_.inside = InsideRule::kMaxIter;
    } else if (value == "zmag") {
      view_.inside = InsideRule::kZmag;
    } else if (value == "bof60") {
      view_.inside = InsideRule::kBof60;
    } else if (value == "bof61") {
      view_.inside = InsideRule::kBof61;
    } else if (ParseWhole(value, number) && number >= 0 && number <= 32767) {
      view_.inside = InsideRule::kNumber;
      view_.insideColor = static_cast<int>(number);
    } else if (value.starts_with("eps")) {
      view_.inside = InsideRule::kEpsCross;
    } else if (value.starts_with("star")) {
      view_.inside = InsideRule::kStar;
    } else if (value.starts_with("per")) {
      view_.inside = InsideRule::kPeriod;
    } else if (value.starts_with("fmo")) {
      view_.inside = InsideRule::kFmod;
    } else if (value.starts_with("ata")) {
      view_.inside = InsideRule::kAtan;
    } else {
      return Fail(item + ": not an inside= value");
    }
    return true;
  }

  bool Outside(const std::string& item, const std::string& value) {
    static constexpr std::pair<std::string_view, OutsideRule> kNames[] = {
        {"iter", OutsideRule::kIter}, {"real", OutsideRule::kReal},
        {"imag", OutsideRule::kImag}, {"mult", OutsideRule::kMult},
        {"summ", OutsideRule::kSumm}, {"atan", OutsideRule::kAtan},
    };
    for (const auto& [name, rule] : kNames) {
      if (value == name) {
        view_.outside = rule;
        return true;
      }
    }
    long long number = 0;
    if (value.empty() ||
        (ParseWhole(value, number) && number >= 0 && number <= 255)) {
      view_.outside = OutsideRule::kNumber;
      view_.outsideColor = static_cast<int>(number);
      return true;
    }
    if (value == "tdis") {
      view_.outside = OutsideRule::kTdis;
      return true;
    }
    if (value == "fmod") {
      view_.outside = OutsideRule::kFmod;
      return true;
    }
    return Fail(item + ": not an outside= value");
  }

  // The test matters to the types that use FRACTINT's bailout routines
  // (mandel and julia then go the per-step way); a formula makes its own.
  bool BailoutTestKey(const std::string& item, const std::string& value) {
    static constexpr std::pair<std::string_view, BailoutTest> kNames[] = {
        {"mod", BailoutTest::kMod},   {"real", BailoutTest::kReal},
        {"imag", BailoutTest::kImag}, {"or", BailoutTest::kOr},
        {"and", BailoutTest::kAnd},   {"manh", BailoutTest::kManh},
        {"manr", BailoutTest::kManr},
    };
    for (const auto& [name, test] : kNames) {
      if (value != name) continue;
      view_.bailoutTest = test;
      return true;
    }
    return Fail(
        item +
        ": not a bailoutest= value (mod, real, imag, or, and, manh, manr)");
  }

  bool LogMap(const std::string& item, const std::string& value) {
    long long number = 0;
    if (value == "yes" || value == "y") {
      view_.logMap = 1;
    } else if (value == "no" || value == "n") {
      view_.logMap = 0;
    } else if (value == "old") {
      view_.logMap = -1;
    } else if (ParseTruncated(value, number) &&
               std::llabs(number) <= 2000000000) {
      view_.logMap = static_cast<long>(number);
    } else {
      return Fail(item + ": not a logmap= value");
    }
    return true;
  }

  bool Symmetry(const std::string& item, const std::string& value) {
    static constexpr std::pair<std::string_view, SymmetryRequest> kNames[] = {
        {"none", SymmetryRequest::kNone},
        {"xaxis", SymmetryRequest::kXAxis},
        {"yaxis", SymmetryRequest::kYAxis},
        {"xyaxis", SymmetryRequest::kXYAxis},
        {"origin", SymmetryRequest::kOrigin},
        {"pi", SymmetryRequest::kPi},
    };
    for (const auto& [name, request] : kNames) {
      if (value == name) {
        view_.symmetry = request;
        return true;
      }
    }
    return Fail(item + ": not a symmetry= value");
  }

  bool Size() {
    const std::string key = Upper(entry_.video.View());
    view_.width = kDefaultWidth;
    view_.height = kDefaultHeight;
    if (key.empty()) return true;
    for (const VideoMode& mode : kVideoModes) {
      if (key == mode.key) {
        view_.width = mode.width;
        view_.height = mode.height;
        return true;
      }
    }
    for (std::string_view mode : kSixteenColourModes) {
      if (key == mode)
        return Fail("video=" + key +
                    " is a 16-colour mode, which is not supported");
    }
    report_.notes.push_back(
        "video=" + key + " is not a standard 256-colour key: " +
        std::to_string(kDefaultWidth) + "x" + std::to_string(kDefaultHeight));
    return true;
  }

  bool Colours() {
    const std::string_view colors = entry_.colors.View();
    Palette decoded;
    if (colors.empty()) {
      view_.palette = DefaultPalette();
      view_.paletteSource = PaletteSource::kDefault;
      report_.notes.push_back(
          "no colors=: the default palette of FRACTINT's Unix port");
      return true;
    }
    if (colors.front() == '@') {
      const std::string name(colors.substr(1));
      const std::vector<std::string> folders =
          SearchFolders(source_.parFolder, source_.moreFolders);
      std::string place;
      if (!FindNamedFile(name, NamedFileKind::kMap, folders, place)) {
        return Fail("colors=@" + name + ": map file not found in " +
                    SearchedPlaces(name, NamedFileKind::kMap, folders,
                                   "the current folder"));
      }
      Text<kPaletteComponents + 1> text;
      if (!ReadColorMap(place, text)) {
        return Fail("colors=@" + name + ": " + place +
                    " is not a colour map file");
      }
      view_.paletteFile = place;
      if (!TryDecodeColors(text.View(), decoded)) {
        return Fail("colors=@" + name + ": the map file cannot be decoded");
      }
      view_.paletteSource = PaletteSource::kMapFile;
    } else {
      if (!TryDecodeColors(colors, decoded))
        return Fail("colors= is not a valid colour string");
      view_.paletteSource = PaletteSource::kInline;
    }
    // FRACTINT shows the entries a colour string leaves unset in grey.
    const bool greyRest = view_.paletteSource == PaletteSource::kInline;
    for (int i = 0; i < kPaletteComponents; ++i) {
      view_.palette.components[i] =
          greyRest && i / 3 >= decoded.colorCount
              ? kUnsetGrey
              : std::min<unsigned char>(decoded.components[i], 63);
    }
    view_.palette.colorCount = kPaletteEntries;
    return true;
  }

  bool Depth() {
    if (view_.logMap != 0 && view_.release <= 1920) {
      return Fail("logmap= with reset=" + std::to_string(view_.release) +
                  " (release 1920 or older) is not supported");
    }
    long double magnification = 0;
    if (BeyondDoublePrecision(CornersOf(view_), view_.width, view_.height,
                              magnification)) {
      if (options_.acceptDeep) {
        view_.deep = true;
        return true;
      }
      error_ = TooDeepMessage(view_.name, view_.namedMagnification != 0
                                              ? view_.namedMagnification
                                              : magnification);
      return false;
    }
    return true;
  }

  // mandel and julia with a rule of FRACTINT's per-step engine only (a
  // bailout test, biomorph, the fmod, atan and tdis rules) are drawn by that
  // engine, as FRACTINT draws them. Without bailout= the per-step engine
  // takes the type's bailout, or 100 with biomorph.
  bool PerStep() {
    // ranges= replaces any log map; decomp='s second value is the bailout.
    if (!view_.ranges.empty()) view_.logMap = 0;
    if (decompBailout_ >= 0) {
      if (decompBailout_ > kMaxBailout)
        return Fail("bailout must lie within 1 .. 2100000000");
      view_.bailout =
          decompBailout_ == 0 ? 4.0 : static_cast<double>(decompBailout_);
    }
    if (view_.potentialMax != 0 && !PotentialDrawn()) return false;
    // FRACTINT's potential switches the distance estimator off.
    if (view_.potentialMax != 0) view_.distest = 0;
    if (view_.distest != 0 && !DistestDrawn()) return false;
    const bool perStepOnly = view_.bailoutTest != BailoutTest::kMod ||
                             view_.biomorph >= 0 ||
                             view_.inside == InsideRule::kAtan ||
                             view_.inside == InsideRule::kFmod ||
                             view_.outside == OutsideRule::kTdis ||
                             view_.outside == OutsideRule::kFmod ||
                             view_.inside == InsideRule::kPeriod ||
                             view_.inside == InsideRule::kEpsCross ||
                             view_.inside == InsideRule::kStar ||
                             view_.decomp > 0 || view_.distest != 0;
    if (perStepOnly && (view_.type == FractalType::kMandel ||
                        view_.type == FractalType::kJulia)) {
      view_.builtIn = ClassicType(view_.type == FractalType::kJulia);
      view_.type = FractalType::kBuiltIn;
    }
    if (view_.type != FractalType::kBuiltIn &&
        view_.type != FractalType::kFormula) {
      if (potentialBailout_ > 0 && view_.potentialMax != 0)
        view_.bailout = static_cast<double>(potentialBailout_);
      return true;
    }
    if (view_.inside == InsideRule::kStar &&
        view_.type == FractalType::kBuiltIn &&
        view_.builtIn->step == TypeStep::kComplexBasin) {
      // Each step that finds a root sets FRACTINT's count back to the
      // root's colour, and these orbits find their root again and again:
      // FRACTINT never finishes the picture.
      return Fail("inside=startrail on type=complexbasin is not supported");
    }
    const bool bailoutGiven =
        decompBailout_ > 0 || (decompBailout_ < 0 && entry_.bailoutGiven &&
                               std::trunc(entry_.bailout) != 0);
    if (!bailoutGiven) {
      view_.bailout = view_.biomorph >= 0 ? 100.0
                      : view_.type == FractalType::kBuiltIn
                          ? view_.builtIn->bailout
                          : 4.0;
    }
    // potential='s bailout comes before every other.
    if (potentialBailout_ > 0 && view_.potentialMax != 0)
      view_.bailout = static_cast<double>(potentialBailout_);
    // The estimator's colours by distance need a larger bailout.
    if (view_.distest != 0 && view_.distest != 1 &&
        view_.bailout < kDistanceBailout) {
      view_.bailoutBeforeDistance = view_.bailout;
      view_.bailout = kDistanceBailout;
    }
    return true;
  }

  // distest= where it is drawn as FRACTINT draws it: from release 1827 on,
  // with an inside rule that gives the edge pixels their colour from the
  // count alone.
  bool DistestDrawn() {
    if (view_.release < 1827) {
      return Fail("distest= with reset=" + std::to_string(view_.release) +
                  " (release 1826 or older) is not supported");
    }
    if (view_.inside != InsideRule::kNumber &&
        view_.inside != InsideRule::kMaxIter) {
      return Fail(
          "distest= with an inside= rule other than a colour or maxiter is "
          "not supported");
    }
    return true;
  }

  // potential= with the rules it is drawn with: the inside rules that
  // FRACTINT's potential replaces (every inside pixel takes the potential's
  // colour, or inside='s number). epsiloncross and startrail end or stretch
  // the orbit their own way.
  bool PotentialDrawn() {
    const char* with = nullptr;
    if (view_.inside == InsideRule::kEpsCross) with = "inside=epsiloncross";
    if (view_.inside == InsideRule::kStar) with = "inside=startrail";
    if (with == nullptr) return true;
    return Fail(std::string("potential= with ") + with + " is not supported");
  }

  // The formula of a type=formula entry, compiled once for every picture
  // of the view.
  bool Formula() {
    if (view_.type != FractalType::kFormula) return true;
    if (formulaName_.empty()) return Fail("type=formula needs formulaname=");
    auto program = std::make_shared<formula::FormulaProgram>();
    std::string what;
    if (!LoadFormula(source_, formulaFile_, formulaName_, *program,
                     view_.formulaSource, what)) {
      return Fail(what);
    }
    view_.formula = std::move(program);
    return true;
  }

  // A symmetry a formula or type declares that the renderer does not copy
  // is refused here, before any picture is started.
  bool DeclaredSymmetry() {
    if (view_.type != FractalType::kFormula &&
        view_.type != FractalType::kBuiltIn)
      return true;
    CornerSet corners;
    SymmetryKind kind;
    std::string why;
    if (CleanCorners(CornersOf(view_), corners, why) &&
        !SymmetryFor(view_, corners, kind, why)) {
      return Fail(why);
    }
    return true;
  }

  std::string formulaFile_;
  std::string formulaName_;
  long long decompBailout_ = -1;    // decomp='s second value; -1: none
  long long potentialBailout_ = 0;  // potential='s third value; 0: none
  const ParEntry& entry_;
  const ViewSource& source_;
  const BuildOptions& options_;
  View& view_;
  BuildReport& report_;
  std::string& error_;
};

}  // namespace

bool BuildView(const ParEntry& entry, const ViewSource& source, View& view,
               BuildReport* report, std::string& error) {
  return BuildView(entry, source, BuildOptions{}, view, report, error);
}

bool BuildView(const ParEntry& entry, const ViewSource& source,
               const BuildOptions& options, View& view, BuildReport* report,
               std::string& error) {
  BuildReport local;
  BuildReport& out = report != nullptr ? *report : local;
  out = BuildReport{};
  return Builder(entry, source, options, view, out, error).Run();
}

}  // namespace zr::render
