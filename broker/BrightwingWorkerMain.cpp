// Entry point of brightwing-worker, the cleanup worker the broker starts.
int main(int /*argc*/, char** /*argv*/) {
    return 0;
}
