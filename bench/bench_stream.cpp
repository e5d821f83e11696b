// The tester's player on a camera's RTSP stream, for bench/stream, which runs it beside ffplay.
//   bench_stream serve WIDTH HEIGHT   the camera stand-in serving H.264 at that size, 25 frames a
//                                     second, a keyframe a second; prints the stream's address
//                                     and serves until its input closes
//   bench_stream play URL SECONDS [STARTS]
//                                     plays URL into a 375 x 200 view STARTS times (default 5),
//                                     then once for SECONDS of measured playback; prints the
//                                     times from play to the first picture and the CPU seconds
//                                     per second of playback
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "peers/RtspCamera.h"
#include "platform/media/MediaPlayer.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int serve(int width, int height) {
    peers::RtspCamera camera;
    camera.setSize({width, height});
    if (camera.start() < 0) return 1;
    std::printf("%s\n",
                camera.url(peers::RtspCamera::path(peers::RtspCamera::Stream::H264)).c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    camera.stop();
    return 0;
}

int play(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int starts = argc > 4 ? std::atoi(argv[4]) : 5;
    QWidget view;
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    view.setPalette(palette);
    view.setAutoFillBackground(true);
    view.setFixedSize(375, 200);
    view.show();
    platform::MediaPlayer player;
    player.setDrawable(&view);

    // Each start as the tester screen makes it; the time runs from play to the first picture.
    auto start = [&]() -> double {
        auto media = platform::Media::mediaWithURL(url);
        if (!media) return -1;
        media->parse();
        media->addOptions({{"network-caching", "800"}});
        player.setMedia(media);
        const quint64 before = player.frameCount();
        QElapsedTimer clock;
        clock.start();
        player.play();
        if (!QTest::qWaitFor([&] { return player.frameCount() > before; }, 20000)) return -1;
        return double(clock.nsecsElapsed()) / 1e9;
    };
    auto stop = [&] {
        player.stop();
        return QTest::qWaitFor([&] { return !player.hasPicture(); }, 20000);
    };
    std::vector<double> firsts;
    for (int i = 0; i < starts; ++i) {
        const double first = start();
        if (first < 0) return 1;
        firsts.push_back(first);
        QTest::qWait(500);
        if (!stop()) return 1;
    }
    if (start() < 0) return 1;
    QTest::qWait(1000);  // past the start-up
    const quint64 frames = player.frameCount();
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(int(seconds * 1000));
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    const double used = cpuSeconds() - cpu;
    const double fps = double(player.frameCount() - frames) / elapsed;
    stop();
    std::sort(firsts.begin(), firsts.end());
    std::printf("first picture after play: median %.3f s, worst %.3f s (%d starts)\n",
                firsts[firsts.size() / 2], firsts.back(), int(firsts.size()));
    std::printf("cpu %.3f s per s, %.1f pictures per s\n", used / elapsed, fps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 4) return serve(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "play" && argc >= 4) return play(argc, argv);
    std::fprintf(stderr, "usage: bench_stream serve WIDTH HEIGHT | play URL SECONDS [STARTS]\n");
    return 2;
}
