// The class library's exceptions: the base that carries its text and the kinds the library
// raises (conversions, lists, invalid operations, the printer, resources).
#pragma once

#include <exception>
#include <string>
#include <utility>

// The library's exceptions carry their text (GBK) in `Message`; `what()` returns the same.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};
class EConvertError : public Exception { using Exception::Exception; };       // text to number
class EListError : public Exception { using Exception::Exception; };          // index out of a list
class EStringListError : public EListError { using EListError::EListError; };
class EInvalidOperation : public Exception { using Exception::Exception; };   // e.g. focusing a hidden control
class EPrinter : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
