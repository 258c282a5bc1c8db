// Entry point of NorvoPlanora. The work modes are chosen here once the application shell exists.
int main(int /*argc*/, char** /*argv*/) {
    return 0;
}
