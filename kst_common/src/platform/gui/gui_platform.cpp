// The GUI platform library; its modules live beside this file.
namespace kst::gui {}
