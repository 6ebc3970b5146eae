#include "deep/entry_render.h"

#include <cmath>
#include <cstdio>

#include "deep/deep_render.h"
#include "render/corners.h"

namespace zr::deep {
namespace {

// "1.23e+57" from log10 of a magnification, for magnifications beyond a
// long double as well.
std::string MagnificationText(double log10) {
  double exponent = std::floor(log10);
  double mantissa = std::pow(10.0, log10 - exponent);
  if (mantissa >= 9.995) {
    mantissa /= 10.0;
    exponent += 1.0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.3ge%+03.0f", mantissa, exponent);
  return text;
}

std::string TooDeep(const std::string& name, const std::string& magnification,
                    const std::string& why) {
  return name + ": magnification " + magnification +
         " is too deep for double arithmetic, and " + why;
}

}  // namespace

bool BuildEntryView(const ParEntry& entry, const render::ViewSource& source,
                    int width, int height, EntryView& out,
                    render::BuildReport* report, std::string& error) {
  render::BuildOptions options;
  options.acceptDeep = true;
  render::View& view = out.view;
  if (!render::BuildView(entry, source, options, view, report, error))
    return false;
  long double magnification = 0;
  if (width > 0 && height > 0) {
    // A larger picture has finer pixel steps: the depth is decided at the
    // size drawn.
    view.width = width;
    view.height = height;
  }
  view.deep = render::BeyondDoublePrecision(render::CornersOf(view), view.width,
                                            view.height, magnification);
  if (!view.deep) return true;

  const std::string& name = view.name;
  // The view's text, whole: center-mag= or else corners=.
  const bool byCorners = entry.centreMagItems.size() < 3;
  const std::vector<std::string>& items =
      byCorners ? entry.cornersItems : entry.centreMagItems;
  if (items.empty()) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3Lg", magnification);
    error = TooDeep(name, text,
                    "the view's digits are not known: give it as center-mag= "
                    "or corners=");
    return false;
  }
  std::string value;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) value += '/';
    value += items[i];
  }
  DeepView deep;
  if (!(byCorners ? SetCorners(value, deep, error)
                  : SetCentreMag(value, deep, error))) {
    error = name + ": " + error;
    return false;
  }
  double log10 = 0.0;
  if (!MagnificationLog10(deep, log10, error)) {
    error = name + ": " + error;
    return false;
  }
  const std::string shown = MagnificationText(log10);
  DeepFormula formula;
  std::string why;
  if (!DeepFormulaOf(view, formula, why)) {
    error = TooDeep(name, shown, why);
    return false;
  }
  if (view.inside == render::InsideRule::kBof60 ||
      view.inside == render::InsideRule::kBof61) {
    error = TooDeep(name, shown,
                    "inside=bof60 and bof61 are not drawn at deep zooms");
    return false;
  }
  if (view.potentialMax != 0 || view.distest != 0) {
    error = TooDeep(name, shown,
                    "potential= and distest= are not drawn at deep zooms");
    return false;
  }
  deep.settings = view;
  out.deepView = std::move(deep);
  return true;
}

bool RenderEntryView(const EntryView& view,
                     const render::RenderOptions& options,
                     IndexedPicture& picture, std::string& error) {
  if (!view.view.deep)
    return render::RenderPicture(view.view, options, picture, nullptr, error);
  DeepOptions deep;
  deep.threads = options.threads;
  deep.stop = options.stop;
  return RenderDeep(view.deepView, deep, picture, nullptr, error);
}

}  // namespace zr::deep
