/*
 * Renders a main module, an extension module and an empty slot side by side in the fixture's view
 * and sets some inputs, outputs and one high-speed input. It saves the grabbed view as a PNG under
 * RV_SCREENSHOT_DIR and checks each lamp in that image. shoot does the layout, the state and the
 * saving, then hands the image to expectLampsAsSet. That check maps each lamp's centre from
 * picture coordinates to view coordinates before reading the pixel.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "extend_module.h"
#include "main_module.h"
#include "module_test_support.h"

// Writes pictures of whole controllers to the build folder, for review.
namespace picture_test {
namespace {

class ModuleScreenshot : public PictureFixture {
 protected:
  // The row as the interface view lays it out: the main module at (10, 50),
  // each extension module 3 pixels right of its neighbour.
  QImage shoot(const std::string& series, const std::string& main_name,
               const std::string& extension, const QString& file) {
    services_.series = series;
    CMainModule main(series, main_name);
    EXPECT_TRUE(main.Load());
    CExtendModule io(series, extension);
    EXPECT_TRUE(io.Load());
    CExtendModule slot(series, "");
    EXPECT_TRUE(slot.Load());

    // x advances by each module's total width plus 3; the view ends 12 pixels right of the last
    // module and 10 below the row.
    int x = 10;
    EXPECT_TRUE(main.Create(&view_, x, 50, 0));
    x += main.totalWidth() + 3;
    EXPECT_TRUE(io.Create(&view_, x, 50, 1));
    x += io.totalWidth() + 3;
    EXPECT_TRUE(slot.Create(&view_, x, 50, 2));
    x += slot.totalWidth() + 3;
    view_.setFixedSize(x + 12, 50 + main.totalHeight() + 10);
    view_.setAutoFillBackground(true);
    QPalette palette = view_.palette();
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    view_.setPalette(palette);

    // Some life: inputs on, outputs on, running.
    for (int i = 0; i < main.core().inputCount(); i += 3) main.OnCommand(65000 + i);
    io.OnCommand(65256 + 1);
    io.OnCommand(65256 + 4);
    stOutputData out;
    out.y.assign(static_cast<std::size_t>(main.core().outputCount() + 16), 0);
    for (std::size_t i = 0; i < out.y.size(); i += 2) out.y[i] = 1;
    // Extension outputs start at the main module's output count rounded up to a multiple of 8,
    // e.g. 10 → 16. y is then resized to reach the end of the extension's outputs, and any added
    // entries are set to 1.
    io.core().out_offset = (main.core().outputCount() + 7) / 8 * 8;
    out.y.resize(static_cast<std::size_t>(io.core().out_offset + io.core().outputCount()), 1);
    out.indicator = 1;
    main.CopyOutputs(&out);
    io.CopyOutputs(&out);
    main.SetHighSpeedInputs({true, false, false, false, false, false});
    main.FlashStep();

    QCoreApplication::processEvents();
    const QImage image = view_.grab().toImage();
    const QString folder = QStringLiteral(RV_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(file)));
    expectLampsAsSet(image, main, io);
    return image;
  }

  // The whole picture shows what was set: every third input and every
  // second output of the main module lit, and RUN; inputs 1 and 4 of the
  // extension module.
  void expectLampsAsSet(const QImage& image, const CMainModule& main, const CExtendModule& io) {
    // Lamp rectangles are in picture coordinates; mapTo shifts them into the view that was
    // grabbed.
    const auto shown = [&](const CPlcModule& module, const ModuleRect& r) {
      const QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return image.pixelColor(module.picture()->mapTo(&view_, middle));
    };
    const QColor on = QColor::fromRgb(MainModuleState::kLampOn);
    const QColor off = QColor::fromRgb(MainModuleState::kIoLampOff);
    const ModuleRect main_lamps = main.lampRect();
    for (const LampSpot& lamp : main.core().inputLamps(main_lamps)) {
      EXPECT_EQ(shown(main, lamp.lamp), lamp.point % 3 == 0 ? on : off) << "X" << lamp.point;
    }
    for (const LampSpot& lamp : main.core().outputLamps(main_lamps)) {
      EXPECT_EQ(shown(main, lamp.lamp), lamp.point % 2 == 0 ? on : off) << "Y" << lamp.point;
    }
    EXPECT_EQ(shown(main, main.core().statusLamps(main_lamps).at(0).lamp), on) << "RUN";
    int input_lamps = 0;
    for (const auto& column : io.core().lampColumns(io.lampRect())) {
      if (!column.inputs) continue;
      for (const LampSpot& lamp : column.lamps) {
        ++input_lamps;
        EXPECT_EQ(shown(io, lamp.lamp), lamp.point == 1 || lamp.point == 4 ? on : off)
            << "extension input " << lamp.point;
      }
    }
    // Every extension input has one lamp in an input column.
    EXPECT_EQ(input_lamps, io.core().inputCount());
  }
};

TEST_F(ModuleScreenshot, Rv30WithOneExtensionAndAFreeSlot) {
  const QImage image = shoot("RV30", "1410QXA", "0808QXA", "rv30_1410.png");
  // Main total width 602 + 88 = 690, plus two 178-pixel modules, three 3-pixel gaps and the
  // margins of 10 and 12.
  EXPECT_EQ(image.width(), 10 + 690 + 3 + 178 + 3 + 178 + 3 + 12);
}

TEST_F(ModuleScreenshot, Rv50WithOneExtensionAndAFreeSlot) {
  const QImage image = shoot("RV50", "4040QXA", "1600QX", "rv50_4040.png");
  EXPECT_EQ(image.width(), 10 + 904 + 3 + 178 + 3 + 178 + 3 + 12);
}

}  // namespace
}  // namespace picture_test
