#pragma once
// Drag and drop with other programs: the drag source service. A control
// that offers data to other programs hands a QMimeData and the effects it
// allows to the service, which runs the desktop's drag loop (QDrag::exec)
// and answers the effect the drop took. Tests replace the service: they
// record the offer and answer an effect themselves. (In-program drags are
// drag.h.) Main thread.
//
// Effects keep the numbers programs have always exchanged: none 0, copy 1,
// move 2, link 4.

#include <memory>

class QMimeData;
class QWidget;

namespace vcl {

constexpr int DROPEFFECT_NONE = 0;
constexpr int DROPEFFECT_COPY = 1;
constexpr int DROPEFFECT_MOVE = 2;
constexpr int DROPEFFECT_LINK = 4;

class TOleDragService {
 public:
  virtual ~TOleDragService() = default;
  // Offers data (taken over) from source with the allowed effects; answers
  // the effect of the drop, DROPEFFECT_NONE when it was cancelled.
  virtual int Exec(std::unique_ptr<QMimeData> data, int okEffects, QWidget* source) = 0;
};

// The service in use: QDrag::exec unless a test set its own.
TOleDragService& OleDragService();
// A test's service (nullptr: the real one again); not owned.
void SetOleDragService(TOleDragService* service);

}  // namespace vcl
