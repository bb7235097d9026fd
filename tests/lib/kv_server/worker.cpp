// A second workstation for the table-server tests.
//   worker lock <table> <recno>          holds the record lock until stdin closes
//   worker hold <table>                  keeps the table open until stdin closes
//   worker newid <autoinc> <key> <n>     prints n numbers of the counter
//   worker exclusive <table> <ms>        holds the table exclusively for ms
#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/kv_server/dbautoinc.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "newid" && argc == 5) {
    DBAUTOINC counter(QString::fromLocal8Bit(argv[2]));
    for (int i = 0, n = atoi(argv[4]); i < n; ++i) {
      const qlonglong id = counter.NEWID(QString::fromLocal8Bit(argv[3]));
      if (id == 0) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(counter.lastError()));
        return 1;
      }
      std::printf("%lld\n", id);
    }
    return 0;
  }
  if (mode == "exclusive" && argc == 4) {
    MyServer server(QString::fromLocal8Bit(argv[2]), false);
    if (!server.USED()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(atoi(argv[3])));
    return 0;
  }
  if ((mode == "lock" && argc == 4) || (mode == "hold" && argc == 3)) {
    MyServer server(QString::fromLocal8Bit(argv[2]));
    if (!server.USED() || (mode == "lock" && !server.RLOCK(static_cast<uint>(atoi(argv[3]))))) {
      std::fprintf(stderr, "%s\n", qUtf8Printable(server.lastError()));
      return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  return 2;
}
