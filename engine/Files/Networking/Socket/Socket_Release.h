// Sockets the game has let go of, while their connections still owe their
// peers bytes that sends reported sent: nothing of the game names them any
// more, and the network polls write what waits, end the stream, and close
// each once its peer has all of it and nothing it sent is left unread (what
// it sends meanwhile is read and dropped, so that the close resets nothing),
// or once it made no progress for the time-out. So that they never take the
// descriptors a game needs, at most a quarter of the process's descriptors
// linger so: the oldest is closed first. Every function runs with
// SocketMutex held.
#pragma once

class vxSocket;

// Takes the socket, out of the table and of every server: closed and freed
// at once when it owes nothing, else kept until its connection is done.
void Socket_Release(vxSocket* socket);
// One poll's writing and closing of the sockets let go of.
void Socket_TendReleased();
// At the game's end no descriptor is needed any more: the sockets let go of
// from now on are not held to the cap, so that each gets the grace.
void Socket_BeginGameEnd();
// At the game's end: the sockets let go of get the grace in all for their
// peers to have what they are owed (not for the peers' own ends), then
// those still owed bytes are closed with a console line.
void Socket_DrainReleased();
