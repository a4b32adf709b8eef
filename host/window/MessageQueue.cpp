/*
 * Carries window messages from whoever posts them to the window procedures through one locked
 * queue. A main loop takes a message with PeekMessage, passes it to TranslateMessage, which may
 * put a character message at the front, and then to DispatchMessage, which calls the procedure.
 * What the procedure does not handle goes to DefWindowProc, which may send further messages at
 * once, without queueing them.
 */
#include "host/window/MessageQueue.h"

#include <deque>
#include <mutex>

#include "host/window/KeyState.h"
#include "host/window/Window.h"
#include "host/window/WindowList.h"

namespace host {

namespace {

// Guards the queue's contents. It is not recursive, so it must be free whenever code that may post
// a message is called.
std::mutex g_QueueLock;

std::deque<Message>& Queue()
{
    // Built at the first call, so the queue exists even for a message posted while other static
    // objects are still being set up.
    static std::deque<Message> queue;
    return queue;
}

bool TakeMessage(Message* out)
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    std::deque<Message>& queue = Queue();
    if (queue.empty())
        return false;
    *out = queue.front();
    queue.pop_front();
    return true;
}

// A translated character comes straight after the key that made it.
void PostFront(const Message& message)
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    Queue().push_front(message);
}

uintptr_t KeyCharacter(uintptr_t vk)
{
    switch (vk) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return vk;
    default:
        break;
    }
    // Ctrl+C gives 0x43 - 0x41 + 1 = 3. With Alt held as well the key makes no control character.
    if (vk >= 'A' && vk <= 'Z' && KeyState_IsDown(VK_CONTROL) && !KeyState_IsDown(VK_MENU))
        return vk - 'A' + 1;
    return 0;
}

}  // namespace

void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    Queue().push_back(Message{window, message, wParam, lParam});
}

bool PeekMessage(Message* out)
{
    if (TakeMessage(out))
        return true;
    // Runs with the lock released, because pumping posts messages and PostMessage takes the lock
    // itself.
    WindowList_PumpEvents();
    return TakeMessage(out);
}

bool TranslateMessage(const Message& message)
{
    if (message.message == WM_KEYDOWN) {
        const uintptr_t character = KeyCharacter(message.wParam);
        if (character == 0)
            return false;
        PostFront(Message{message.window, WM_CHAR, character, message.lParam});
        return true;
    }
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_RETURN) {
        PostFront(Message{message.window, WM_SYSCHAR, VK_RETURN, message.lParam});
        return true;
    }
    return false;
}

intptr_t DispatchMessage(const Message& message)
{
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A message may name a window that is gone; looking the address up in the list comes before
    // the pointer is used.
    if (!WindowList_Contains(window))
        return 0;
    return window->Procedure()(window, message, wParam, lParam);
}

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, as the close button does.
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN))
            return SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt+Enter gets here through TranslateMessage; the procedure sees the SC_KEYMENU command,
        // with the character in lParam, and may act on it.
        return SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, intptr_t(wParam));
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        // WM_CLOSE included: the window belongs to its owner, who destroys it.
        return 0;
    }
}

void MessageQueue_DropWindow(const Window* window)
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    std::deque<Message>& queue = Queue();
    std::deque<Message> kept;
    // Builds a new queue in the old order. A WM_QUIT of this window loses its window but stays, so
    // the loop still learns that it has to end.
    for (Message& message : queue) {
        if (message.window != window) {
            kept.push_back(message);
        } else if (message.message == WM_QUIT) {
            message.window = nullptr;
            kept.push_back(message);
        }
    }
    queue.swap(kept);
}

void MessageQueue_Clear()
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    Queue().clear();
}

}  // namespace host
