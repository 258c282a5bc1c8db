// Entry point of brightwing-worker, the cleanup worker the broker starts.
#include "broker/worker/Worker.h"

int main(int argc, char** argv) {
    return np::broker::worker::WorkerMain(argc, argv);
}
