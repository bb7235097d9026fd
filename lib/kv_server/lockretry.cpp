#include "lib/kv_server/lockretry.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

bool retryLock(const std::function<bool()>& attempt, int ms) {
  QElapsedTimer timer;
  timer.start();
  for (int pause = 1;; pause = std::min(pause * 2, 50)) {
    if (attempt()) return true;
    if (timer.elapsed() > ms) return false;
    QThread::msleep(pause);
  }
}
