#pragma once

class ServerProperty;
class ServerPropertyType;

// Storage interface of the server's settings, one row per property type. A
// property once written is only replaced.
class ServerPropertyDao {
public:
    virtual ~ServerPropertyDao() {}

    virtual void insertServerProperty(const ServerProperty &serverProperty) = 0;
    // A type without a row is no error and stays without one.
    virtual void updateServerProperty(const ServerProperty &serverProperty) = 0;
    // The stored property in the form its type's reader and writer give it,
    // or the null property.
    virtual ServerProperty findServerPropertyByServerPropertyType(const ServerPropertyType &serverPropertyType) = 0;
};
