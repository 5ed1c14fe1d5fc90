// Writes the built-in decoding filter tables as C++ source.
//   orvella-gen-filterbank <output.cpp>
// A summary of every table goes to standard output.

#include "FilterBankGenerator.h"
#include "TableWriter.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvella-gen-filterbank <output.cpp>\n";
        return 2;
    }
    const FilterBankGenerator generator;
    if (!TableWriter::write(argv[1], generator.tables(), FilterBankGenerator::sampleRates()))
    {
        std::cerr << "orvella-gen-filterbank: cannot write " << argv[1] << "\n";
        return 1;
    }
    generator.printSummary(std::cout);
    return 0;
}
