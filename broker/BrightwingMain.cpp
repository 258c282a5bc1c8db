// Entry point of brightwing, the command-line maintenance broker.
#include "broker/Broker.h"
#include "broker/BuiltInPayloads.h"

int main(int argc, char** argv) {
    return np::broker::BrokerMain(argc, argv, np::broker::BuiltInPayloads());
}
