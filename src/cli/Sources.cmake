target_sources(quillmote_core PRIVATE
    cli/CLIError.cpp
    cli/CLIError.h
    cli/CLIResult.h
    cli/CLIRunner.cpp
    cli/CLIRunner.h
    cli/JsonDecode.h
    cli/JsonRecordReader.h
    cli/WorkerThread.h)
