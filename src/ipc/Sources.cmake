target_sources(quillmote_core PRIVATE
    ipc/IPCContract.cpp
    ipc/IPCContract.h
    ipc/SocketLock.cpp
    ipc/SocketLock.h
    ipc/SocketServer.cpp
    ipc/SocketServer.h)
