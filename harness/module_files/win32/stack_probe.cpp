#include "stack_probe.h"

#include <cstddef>
#include <cstdio>

namespace {

const DWORD kDirectionFlag = 0x400;
DWORD probeSlot = TLS_OUT_OF_INDEXES;

}

// The offsets the assembly below uses.
static_assert(offsetof(CallEffects, bytesRemoved) == 0 && offsetof(CallEffects, stackBefore) == 4
        && offsetof(CallEffects, frame) == 8 && offsetof(CallEffects, before) == 12
        && offsetof(CallEffects, after) == 40 && sizeof(CalleeKept) == 28,
    "CallEffects as the probe writes it");

// After the call no register but ESP can be trusted: the probe finds its
// CallEffects again in a TLS slot of its own, set before the call.
extern "C" void CallProbeRemember(CallEffects* effects)
{
    static DWORD slot = TlsAlloc();
    probeSlot = slot;
    TlsSetValue(probeSlot, effects);
}

extern "C" CallEffects* CallProbeRecall()
{
    return static_cast<CallEffects*>(TlsGetValue(probeSlot));
}

std::string KeptChanged(const CalleeKept& before, const CalleeKept& after)
{
    struct Register {
        const char* name;
        DWORD CalleeKept::*field;
        DWORD mask;
        int digits;
    };
    static const Register kRegisters[] = {
        { "EBX", &CalleeKept::ebx, 0xFFFFFFFF, 8 },
        { "ESI", &CalleeKept::esi, 0xFFFFFFFF, 8 },
        { "EDI", &CalleeKept::edi, 0xFFFFFFFF, 8 },
        { "EBP", &CalleeKept::ebp, 0xFFFFFFFF, 8 },
        { "the x87 control word", &CalleeKept::fpuControl, 0xFFFF, 4 },
        { "MXCSR", &CalleeKept::mxcsr, 0xFFFFFFFF, 4 },
    };
    std::string changed;
    for (const Register& kept : kRegisters) {
        DWORD was = before.*kept.field & kept.mask;
        DWORD is = after.*kept.field & kept.mask;
        if (was == is)
            continue;
        char phrase[96];
        std::snprintf(phrase, sizeof phrase, "%s changed (0x%0*lX -> 0x%0*lX)", kept.name, kept.digits,
            static_cast<unsigned long>(was), kept.digits, static_cast<unsigned long>(is));
        changed += (changed.empty() ? "" : ", ") + std::string(phrase);
    }
    if ((after.eflags & kDirectionFlag) != (before.eflags & kDirectionFlag))
        changed += std::string(changed.empty() ? "" : ", ")
            + (after.eflags & kDirectionFlag ? "the direction flag set" : "the direction flag cleared");
    return changed;
}

// Pushes slots[count - 1] .. slots[0], notes what the callee must keep and
// calls. Right after the call, before anything of the caller's own tidies
// up, it pushes what the callee left, clears the direction flag (which the
// C functions it then calls rely on), finds its CallEffects and frame again,
// and puts back the x87 control word and MXCSR it noted.
asm(R"(
    .text
    .globl _CallWithSlots
_CallWithSlots:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 20(%ebp)
    call _CallProbeRemember
    addl $4, %esp
    movl 20(%ebp), %eax
    movl %ebp, 8(%eax)
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, 4(%eax)
    movl %ebx, 12(%eax)
    movl %esi, 16(%eax)
    movl %edi, 20(%eax)
    movl %ebp, 24(%eax)
    pushfl
    popl 28(%eax)
    movl $0, 32(%eax)
    fnstcw 32(%eax)
    stmxcsr 36(%eax)
    call *8(%ebp)
    pushl %eax
    pushl %edx
    pushfl
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    subl $8, %esp
    fnstcw (%esp)
    stmxcsr 4(%esp)
    cld
    call _CallProbeRecall
    movzwl (%esp), %ecx
    movl %ecx, 60(%eax)
    movl 4(%esp), %ecx
    movl %ecx, 64(%eax)
    movl 8(%esp), %ecx
    movl %ecx, 40(%eax)
    movl 12(%esp), %ecx
    movl %ecx, 44(%eax)
    movl 16(%esp), %ecx
    movl %ecx, 48(%eax)
    movl 20(%esp), %ecx
    movl %ecx, 52(%eax)
    movl 24(%esp), %ecx
    movl %ecx, 56(%eax)
    leal 36(%esp), %ecx
    subl 4(%eax), %ecx
    movl %ecx, 0(%eax)
    fldcw 32(%eax)
    ldmxcsr 36(%eax)
    movl 32(%esp), %ecx
    movl 8(%eax), %ebp
    movl %ecx, %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
