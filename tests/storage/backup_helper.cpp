// Writes a backup of a data file and stops half-way: once the first pages
// are copied it says "half" and waits for its standard input to close, so
// that a test can kill it there.
#include <iostream>
#include <string>

#include "storage/backup.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    TSQLiteDatabase db(argv[1]);
    datacopy::write_backup(db, argv[2], [](int done, int total) {
        if (done >= total)
            return;
        std::cout << "half" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    });
    return 0;
}
