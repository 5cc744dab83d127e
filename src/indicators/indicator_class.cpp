/*
 * Turns the constructor's `ctx` argument into a context handle, failing with a Python error when
 * the object is not a Ctx, lives on another thread or is held exclusively.
 */
#include "indicators/indicator_class.hpp"

namespace kovalt {

bool py::FromPython<indicator_detail::CtxArgument>::convert(PyObject* object, indicator_detail::CtxArgument& out) {
    PyTypeObject* type = type_for_use<PyCtx>();
    if (type == nullptr) return false;
    // Subclasses of Ctx are accepted as well as Ctx itself.
    if (Py_TYPE(object) != type && !PyType_IsSubtype(Py_TYPE(object), type)) {
        set_conversion_error(object, "Ctx");
        return false;
    }
    ClassObject<PyCtx>* ctx = as_object<PyCtx>(object);
    // A Ctx is only usable on the thread that owns it.
    if (ctx->owner.id != current_thread_id()) {
        set_unsendable_error(ClassInfo<PyCtx>::thread_name, "sent to another thread");
        return false;
    }
    // Only the handle is copied, under a shared borrow released at once.
    if (!ctx->borrow.try_shared()) {
        PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed: PyBorrowError");
        return false;
    }
    out.handle = ctx->value.ctx;
    // The borrow ends before returning, so the indicator holds no borrow on the Ctx.
    ctx->borrow.release_shared();
    return true;
}

} // namespace kovalt
