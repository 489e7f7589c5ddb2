#include "interface_view.h"

#include <QPalette>
#include <algorithm>
#include <memory>

#include "dialog_runner.h"
#include "extend_module.h"
#include "main_module.h"
#include "module_picture.h"
#include "module_select_dialog.h"
#include "mondrel/module_def_sondrik.h"
#include "plc_module.h"

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The scrolled canvas the module pictures live on. The pictures find their
// host through it, so it passes their traffic on to the view.
class InterfaceCanvas : public QWidget, public ModuleViewHost {
 public:
  InterfaceCanvas(CInterfaceView& view) : view_(view) {
    setObjectName("InterfaceCanvas");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kInterfaceGrey);
    setPalette(palette);
  }
  void OnSwitchCommand(int id) override { view_.OnSwitchCommand(id); }
  void OnSliderMoved(QSlider* slider) override { view_.OnSliderMoved(slider); }
  void OnModuleChange(CPlcModule* module) override { view_.OnModuleChange(module); }
  void OnFlashTimerStart() override { view_.OnFlashTimerStart(); }

 private:
  CInterfaceView& view_;
};

CInterfaceView::CInterfaceView(InterfaceViewFrame& frame, QWidget* parent)
    : QScrollArea(parent), frame_(frame), canvas_(new InterfaceCanvas(*this)) {
  setObjectName("InterfaceView");
  setWidgetResizable(false);
  setWidget(canvas_);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kInterfaceGrey);
  setPalette(palette);
  viewport()->setAutoFillBackground(true);
  viewport()->setPalette(palette);
  flash_timer_.setInterval(kFlashIntervalMs);
  connect(&flash_timer_, &QTimer::timeout, this, [this] {
    if (main_ != nullptr) main_->FlashStep();
  });
}

CInterfaceView::~CInterfaceView() = default;

QWidget* CInterfaceView::canvas() const { return canvas_; }

void CInterfaceView::OnInitialUpdate() {
  frame_.CopyModuleList(main_, extensions_);
  if (main_ != nullptr) {
    main_->Create(canvas_, kFirstModuleX, kModuleY, 0);
    placeExtensions(0);
    if (main_->IsHighSpeedActive()) {
      main_->FlashStep();
      flash_timer_.start();
    }
  }
  UpdateScrollSizes();
}

int CInterfaceView::extensionX(std::size_t position) const {
  int x = kFirstModuleX;
  if (main_ != nullptr) x += main_->totalWidth() + kModuleGap;
  for (std::size_t i = 0; i < position && i < extensions_.size(); ++i) {
    x += extensions_[i]->totalWidth() + kModuleGap;
  }
  return x;
}

void CInterfaceView::placeExtensions(std::size_t from) {
  for (std::size_t i = from; i < extensions_.size(); ++i) {
    extensions_[i]->DestroyWindows();
    extensions_[i]->Create(canvas_, extensionX(i), kModuleY, static_cast<int>(i) + 1);
    extensions_[i]->Invalidate();
  }
}

void CInterfaceView::UpdateScrollSizes() {
  if (main_ == nullptr) return;
  // Every module with its gap, and a margin past the last one; the tallest
  // module below the 50 px top band, with a margin of its own.
  int width = main_->totalWidth() + kModuleGap;
  int height = std::max(0, main_->totalHeight());
  for (const CExtendModule* module : extensions_) {
    width += module->totalWidth() + kModuleGap;
    height = std::max(height, module->totalHeight());
  }
  canvas_->resize(width + kScrollMarginX, height + kScrollMarginY);
}

void CInterfaceView::OnSwitchCommand(int id) {
  if (main_ != nullptr && main_->OnCommand(id)) {
    alignFlashTimer();
    return;
  }
  for (CExtendModule* module : extensions_) {
    if (module->OnCommand(id)) return;
  }
}

void CInterfaceView::alignFlashTimer() {
  const bool active = main_ != nullptr && main_->IsHighSpeedActive();
  if (active && !flash_timer_.isActive()) flash_timer_.start();
  if (!active && flash_timer_.isActive()) flash_timer_.stop();
}

void CInterfaceView::OnSliderMoved(QSlider* slider) {
  if (main_ != nullptr && main_->OnVScroll(slider)) return;
  for (CExtendModule* module : extensions_) {
    if (module->OnVScroll(slider)) return;
  }
}

void CInterfaceView::OnFlashTimerStart() { flash_timer_.start(); }

void CInterfaceView::OnModuleChange(CPlcModule* module) {
  // A change while the program runs or is being debugged would swap the
  // inputs and outputs under it; the double-click is ignored.
  if (frame_.runStateShown() != 0 || module == nullptr) return;
  if (module == main_) {
    changeMainModule();
    return;
  }
  // The module may have gone since the double-click was queued.
  for (std::size_t i = 0; i < extensions_.size(); ++i) {
    if (extensions_[i] == module) {
      changeExtensionModule(i);
      return;
    }
  }
}

void CInterfaceView::changeMainModule() {
  CModuleSelectDlg dialog(CModuleSelectDlg::Mode::kMain, false, main_->state().name,
                          frame_.series(), frame_.query(), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  // The dialog ran its own event loop: the module may have changed meanwhile.
  if (main_ == nullptr || frame_.runStateShown() != 0) return;
  if (sameName(dialog.result(), main_->state().name)) return;

  auto module = std::make_unique<CMainModule>(frame_.series(), dialog.result());
  module->Load();
  module->Create(canvas_, kFirstModuleX, kModuleY, 0);
  // The new main module starts without high-speed inputs.
  flash_timer_.stop();
  main_->DestroyWindows();
  main_ = module.release();
  placeExtensions(0);
  frame_.ReplaceModules(main_, extensions_, InterfaceViewFrame::kReplaceMain);
  UpdateScrollSizes();
}

void CInterfaceView::changeExtensionModule(std::size_t position) {
  CExtendModule* old = extensions_[position];
  const std::string old_name = old->state().name;
  CModuleSelectDlg dialog(CModuleSelectDlg::Mode::kExtension, old->GetKind() != 0, old_name,
                          frame_.series(), frame_.query(), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  // The dialog ran its own event loop: check that the slot is still there.
  if (frame_.runStateShown() != 0 || position >= extensions_.size() ||
      extensions_[position] != old) {
    return;
  }
  const std::string& result = dialog.result();
  if (sameName(result, old_name)) return;
  int max_slots = 0;
  IModuleDefSondrik* query = frame_.query();
  if (query == nullptr || !query->GetMaxExtendModules(frame_.series(), &max_slots)) max_slots = 0;

  const auto newFreeSlot = [this] {
    auto slot = std::make_unique<CExtendModule>(frame_.series(), std::string());
    slot->Load();
    const std::size_t at = extensions_.size();
    extensions_.push_back(slot.release());
    extensions_.back()->Create(canvas_, extensionX(at), kModuleY, static_cast<int>(at) + 1);
    extensions_.back()->Invalidate();
  };

  if (old_name.empty() || !result.empty()) {
    // Fill a free slot or replace a module.
    auto module = std::make_unique<CExtendModule>(frame_.series(), result);
    module->Load();
    old->DestroyWindows();
    extensions_[position] = module.release();
    placeExtensions(position);
    if (old_name.empty() && static_cast<int>(extensions_.size()) < max_slots) newFreeSlot();
  } else {
    // Remove: the modules to its right move one place left.
    old->DestroyWindows();
    extensions_.erase(extensions_.begin() + static_cast<std::ptrdiff_t>(position));
    placeExtensions(position);
    if (extensions_.empty() || extensions_.back()->GetKind() != 2) newFreeSlot();
  }
  // The frame owns the modules: it deletes the old one and adopts the new.
  frame_.ReplaceModules(main_, extensions_, InterfaceViewFrame::kReplaceExtensions);
  UpdateScrollSizes();
}
