// Entry point of brightwing, the command-line maintenance broker.
int main(int /*argc*/, char** /*argv*/) {
    return 0;
}
