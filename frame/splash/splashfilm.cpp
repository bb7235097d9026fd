// The splash window's film player, loaded by the splash only when the work
// folder has a film: Qt Multimedia brings some twenty libraries with it.
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>
#include <dlfcn.h>

namespace {

// Qt's GStreamer back end crashes while it makes a player when GStreamer
// lacks the elements its pipeline is built from (a system without the base
// plug-ins). So a film plays only when GStreamer has every one of them.
bool gstreamerCanPlay() {
  static const bool can = [] {
    // stays loaded: the back end uses the same library
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gst) return false;
    using InitCheck = int (*)(int*, char***, void**);
    using FindFactory = void* (*)(const char*);
    using Unref = void (*)(void*);
    const auto init = reinterpret_cast<InitCheck>(dlsym(gst, "gst_init_check"));
    const auto find = reinterpret_cast<FindFactory>(dlsym(gst, "gst_element_factory_find"));
    const auto unref = reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref"));
    if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return false;
    for (const char* element : {"queue", "decodebin", "uridecodebin", "videoconvert", "videoscale", "audioconvert",
                                "audioresample", "volume", "autoaudiosink"}) {
      void* factory = find(element);
      if (!factory) return false;
      unref(factory);
    }
    return true;
  }();
  return can;
}

} // namespace

// Plays `file` in `area`, over and over; false when it cannot be played
// here (the area is then left alone). A file the back end turns out not to
// decode hides the area later, so the logo beneath shows.
extern "C" Q_DECL_EXPORT bool civitectPlayFilm(QWidget* area, const QString& file) {
  if (!gstreamerCanPlay()) return false;
  auto* player = new QMediaPlayer(area);
  if (!player->isAvailable()) {
    delete player;
    return false;
  }
  auto* video = new QVideoWidget(area);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(video);
  player->setVideoOutput(video);
  player->setSource(QUrl::fromLocalFile(file));
  player->setLoops(QMediaPlayer::Infinite);
  QObject::connect(player, &QMediaPlayer::errorOccurred, area, &QWidget::hide);
  player->play();
  area->show();
  return true;
}
