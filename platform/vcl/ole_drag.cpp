/*
 * Translates between the DROPEFFECT bits and Qt's drop actions, and runs the drag loop with QDrag.
 * OleDragService answers the replacement while one is set, otherwise a Qt-backed service built on
 * first use.
 */
#include "platform/vcl/ole_drag.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace vcl {

namespace {

Qt::DropActions actionsOf(int effects) {
  Qt::DropActions actions;
  if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

int effectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

class QtDragService : public TOleDragService {
 public:
  int Exec(std::unique_ptr<QMimeData> data, int okEffects, QWidget* source) override {
    if (!source) return DROPEFFECT_NONE;
    auto* drag = new QDrag(source);
    // The QDrag owns the data from here on, hence release(). The drag has no delete here because
    // Qt disposes of it after exec.
    drag->setMimeData(data.release());
    // Move unless Ctrl (copy) or the allowed effects say otherwise.
    const Qt::DropAction preferred =
        (okEffects & DROPEFFECT_MOVE) ? Qt::MoveAction : Qt::IgnoreAction;
    // With okEffects 3 both copy and move are offered and move is preferred; with 1 only copy is
    // offered.
    return effectOf(drag->exec(actionsOf(okEffects), preferred));
  }
};

TOleDragService* replaced = nullptr;

}  // namespace

TOleDragService& OleDragService() {
  static QtDragService real;
  return replaced ? *replaced : real;
}

void SetOleDragService(TOleDragService* service) { replaced = service; }

}  // namespace vcl
