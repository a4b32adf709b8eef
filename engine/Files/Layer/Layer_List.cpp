// The room's layer list and each layer's element list: doubly linked through
// next and previous, with a head, a tail and a count.
#include "Files/Layer/Layer.h"

namespace {

template <typename Node>
struct LayerList {
    Node** head;
    Node** tail;
    int32_t* count;
};

template <typename Node>
void LayerList_Unlink(LayerList<Node> list, Node* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        *list.head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        *list.tail = node->previous;
    // A walk standing on the node goes on through its old links.
    if (!Layer_InWalk())
        node->next = node->previous = nullptr;
    --*list.count;
}

template <typename Node>
void LayerList_LinkBefore(LayerList<Node> list, Node* before, Node* node)
{
    node->next = before;
    node->previous = before ? before->previous : *list.tail;
    if (node->previous)
        node->previous->next = node;
    else
        *list.head = node;
    if (before)
        before->previous = node;
    else
        *list.tail = node;
    ++*list.count;
}

LayerList<CLayer> LayerList_OfRoom(CRoom* room)
{
    return {&room->layerHead, &room->layerTail, &room->layerCount};
}

LayerList<CLayerElement> LayerList_OfLayer(CLayer* layer)
{
    return {&layer->elementHead, &layer->elementTail, &layer->elementCount};
}

}  // namespace

void Layer_UnlinkLayer(CRoom* room, CLayer* layer)
{
    LayerList_Unlink(LayerList_OfRoom(room), layer);
}

void Layer_LinkLayerBefore(CRoom* room, CLayer* before, CLayer* layer)
{
    LayerList_LinkBefore(LayerList_OfRoom(room), before, layer);
}

void Layer_UnlinkElement(CLayer* layer, CLayerElement* element)
{
    if (layer && element)
        LayerList_Unlink(LayerList_OfLayer(layer), element);
}

void Layer_LinkElementBefore(CLayer* layer, CLayerElement* before, CLayerElement* element)
{
    LayerList_LinkBefore(LayerList_OfLayer(layer), before, element);
}
