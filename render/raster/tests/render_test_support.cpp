#include "render_test_support.h"

#include <sstream>
#include <variant>

#include "support/test_host.h"

namespace pictest {

const pictrender::KindCount& Rendered::Kind(const std::string& name) const {
  for (const pictrender::KindCount& k : out.kinds) {
    if (name == k.name) return k;
  }
  static const pictrender::KindCount none{"none"};
  return none;
}

bool Rendered::HasWarning(const std::string& part) const {
  for (const std::string& w : out.warnings) {
    if (w.find(part) != std::string::npos) return true;
  }
  return false;
}

std::unique_ptr<Rendered> Render(Bytes file, const pictrender::RenderOptions& options) {
  auto r = std::make_unique<Rendered>();
  r->file = std::move(file);
  std::string error;
  r->parse = pictrender::ParsePicture(r->file.data(), r->file.size(), pictrender::InputKind::kAuto,
                                      pictrender::ParseLimits{}, &r->picture, &error);
  if (r->parse == pictrender::ParseStatus::kOk) r->out = pictrender::RenderPicture(r->picture, options);
  return r;
}

FilterImage FilterPixels(const Bytes& file, std::int16_t fileId) {
  FilterImage image;
  TestHost host(file);
  const TestHost::Result r = host.DecodeAll(fileId);
  if (r.open != 0 || r.lines.empty()) return image;
  const SOBITMAPHEADER& h = host.data().HeaderInfo;
  std::vector<pictrender::Rgba8> palette;
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kPaletteEntry) {
      palette.push_back(Px(static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b),
                           static_cast<std::uint8_t>(e.c)));
    }
  }
  const std::uint32_t bpp = h.wBitsPerPixel;
  // The filter widens 16-bit pixels by shifting (v << 3), as its hosts
  // expect; pict2png's filter path gives them by bit replication
  // (v | v >> 5 of the filter's byte), as the renderer draws them.
  bool fiveBits = false;
  {
    pictrender::Picture picture;
    std::string error;
    if (pictrender::ParsePicture(file.data(), file.size(), pictrender::InputKind::kAuto, pictrender::ParseLimits{},
                                 &picture, &error) == pictrender::ParseStatus::kOk) {
      for (const pictrender::Operation& op : picture.ops) {
        if (const auto* b = std::get_if<pictrender::BitmapOp>(&op.body)) {
          fiveBits = b->map.isPixMap && b->map.pixelSize == 16;
          break;
        }
      }
    }
  }
  const auto widen = [&](std::uint8_t v) { return fiveBits ? static_cast<std::uint8_t>(v | v >> 5) : v; };
  image.width = h.wImageWidth;
  image.height = static_cast<std::int32_t>(r.lines.size());
  for (const Bytes& line : r.lines) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      if (bpp == 24) {
        image.pixels.push_back(3 * ux + 2 < line.size()
                                   ? Px(widen(line[3 * ux]), widen(line[3 * ux + 1]), widen(line[3 * ux + 2]))
                                   : pictrender::Rgba8{});
        continue;
      }
      const std::size_t bit = ux * bpp;
      if (bit / 8 >= line.size()) {
        image.pixels.push_back(pictrender::Rgba8{});
        continue;
      }
      const unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1u);
      if (bpp == 1 && palette.empty()) {
        image.pixels.push_back(index ? Px(0, 0, 0) : Px(255, 255, 255));
      } else {
        image.pixels.push_back(index < palette.size() ? palette[index] : pictrender::Rgba8{});
      }
    }
  }
  image.ok = true;
  return image;
}

std::string FirstDifference(const pictrender::Canvas& canvas, const FilterImage& image) {
  std::ostringstream s;
  if (canvas.width != image.width || canvas.height != image.height) {
    s << "canvas " << canvas.width << "x" << canvas.height << ", filter " << image.width << "x" << image.height;
    return s.str();
  }
  std::size_t bad = 0;
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      const pictrender::Rgba8 a = canvas.At(x, y), b = image.At(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) {
        if (bad++ == 0) {
          s << "first at (" << x << "," << y << "): canvas " << int{a.r} << "," << int{a.g} << "," << int{a.b}
            << " filter " << int{b.r} << "," << int{b.g} << "," << int{b.b};
        }
      }
    }
  }
  if (bad != 0) s << "; " << bad << " pixels differ";
  return s.str();
}

}  // namespace pictest
