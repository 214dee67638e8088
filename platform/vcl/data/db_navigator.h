#pragma once
// TDBNavigator: buttons that move the main thread's cursor of a data
// source's table object (First, Prior, Next, Last) and delete its current
// row, asking "Delete record?" first while ConfirmDelete is on.
//
// A button is enabled while the source is active and the move or delete
// makes sense: First and Prior off the first row, Next and Last off the
// last, Delete on a table that has a row.

#include "platform/vcl/data/data_source.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbDelete };
VCL_ENUM(TNavigateBtn, "nbFirst", "nbPrior", "nbNext", "nbLast", "nbDelete")
using TButtonSet = TSet<TNavigateBtn>;

class TDBNavigator : public TWinControl {
  VCL_CLASS(TDBNavigator)
 public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TButtonSet VisibleButtons() const;
  void SetVisibleButtons(TButtonSet buttons);
  bool ConfirmDelete() const;
  void SetConfirmDelete(bool confirm);

  // Whether the button would act now (as last worked out on the main thread).
  bool ButtonEnabled(TNavigateBtn button) const;
  // Does what the button does, as a click on it (main thread; posted from
  // elsewhere). A hidden or disabled button does nothing.
  void BtnClick(TNavigateBtn button);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void Loaded() override;

 private:
  void updateButtons();

  TDataLink link_;
  TButtonSet visible_{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                      TNavigateBtn::nbLast, TNavigateBtn::nbDelete};
  TButtonSet enabled_;
  bool confirmDelete_ = true;
};

}  // namespace vcl
