// The math family in the builtin table, the text string() gives, and a
// fixture that frees the arrays a test made.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Function/Math/Math_Register.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestValues.h"

// The text string() gives, for comparing arrays and mixed results at a glance.
inline std::string Show(const Val& value)
{
    return Text(Call("string", {value}));
}

// Registers the family once per process and frees the arrays a test made.
class BuiltinsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("is_bool", &id))
            InitMathFunctions();
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            if (g_GC.table.objects && g_GC.table.objects[i])
                m_before.insert(g_GC.table.objects[i]);
        }
        m_savedSelf = g_pCurrentSelf;
        m_savedEpsilon = g_MathEpsilon;
    }

    void TearDown() override
    {
        g_pCurrentSelf = m_savedSelf;
        g_MathEpsilon = m_savedEpsilon;
    }

    // The arrays a test made are freed after its values are gone (members
    // of derived fixtures and locals), so the sanitizer build sees every
    // element reference released once. Other objects stay with the collector.
    ~BuiltinsTest() override { FreeArraysMade(); }

    // Frees the arrays made since the test began; no value may hold them any more.
    void FreeArraysMade()
    {
        std::vector<VXObjectBase*> made;
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            VXObjectBase* object = g_GC.table.objects ? g_GC.table.objects[i] : nullptr;
            if (object && object->objectKind == OBJECT_KIND_ARRAY && !m_before.count(object))
                made.push_back(object);
        }
        for (VXObjectBase* object : made)
            Array_Resize(static_cast<RefDynamicArrayOfRValue*>(object), 0);
        for (VXObjectBase* object : made)
            VXObjectBase_Release(object, false);
    }

    ErrorCapture m_errors;

private:
    std::unordered_set<VXObjectBase*> m_before;
    VXObjectBase* m_savedSelf = nullptr;
    double m_savedEpsilon = 0;
};
